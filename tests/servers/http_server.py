"""An HTTP server for the tests, on 127.0.0.1 with a free port.

http_server.py FOLDER
Answers GET /NAME?QUERY with FOLDER/NAME (404 when it is not there), and
GET /redirect/NAME with a redirect to /NAME; appends each request line and
its User-Agent and protocol to FOLDER/requests.log; prints "READY <port>"
and runs until the test that started it stops it, or ends.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


class Handler(http.server.BaseHTTPRequestHandler):
    folder = "."

    def do_GET(self):
        with open(os.path.join(self.folder, "requests.log"), "a") as log:
            log.write("%s %s %s\n" % (self.path, self.request_version,
                                      self.headers.get("User-Agent", "")))
        path = urllib.parse.urlparse(self.path).path
        if path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", path[len("/redirect"):])
            self.end_headers()
            return
        file = os.path.join(self.folder, os.path.basename(path))
        if not os.path.basename(path) or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as data:
            body = data.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    Handler.folder = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print("READY %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
