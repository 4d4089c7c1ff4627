"""An SMTP server for the tests, on 127.0.0.1 with a free port.

smtp_server.py FOLDER
Stores each message it takes as FOLDER/N.eml (the envelope's sender and
recipients as X-Envelope- lines before the message), prints "READY <port>"
and runs until the test that started it stops it, or ends.
"""
import asyncio
import os
import sys
import threading
import time

from aiosmtpd.smtp import SMTP


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        head = "X-Envelope-From: %s\r\n" % envelope.mail_from
        for rcpt in envelope.rcpt_tos:
            head += "X-Envelope-To: %s\r\n" % rcpt
        path = os.path.join(self.folder, "%d.eml" % self.count)
        with open(path + ".part", "wb") as out:
            out.write(head.encode() + envelope.original_content)
        os.rename(path + ".part", path)
        return "250 Message accepted for delivery"


def main():
    store = Store(sys.argv[1])
    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(store, enable_SMTPUTF8=True), "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print("READY %d" % port, flush=True)
    loop.run_forever()


if __name__ == "__main__":
    main()
