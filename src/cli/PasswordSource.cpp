/*
 * Supplies passwords from one of three places. It takes a named file's first line if there is one,
 * else the value the environment gives, else a line typed at the controlling terminal with echo
 * off. AskTerminal reads from /dev/tty rather than standard input, and puts the terminal's
 * settings back before returning.
 */
#include "PasswordSource.h"

#include "platform/Environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace kelvo::cli {

std::optional<std::string> AskTerminal(const std::string& prompt, bool echo) {
    // Only someone at the terminal answers: a script's input is no answer.
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return std::nullopt;
    (void)!::write(tty, prompt.data(), prompt.size());
    termios saved{};
    // Echo is switched off only when asked and only when the settings could be read, so they can
    // be restored. The newline written afterwards stands in for the unechoed Enter.
    const bool quiet = !echo && ::tcgetattr(tty, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &silent);
    }
    std::string line;
    char c = 0;
    bool ended = false;
    while (::read(tty, &c, 1) == 1) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line += c;
    }
    if (quiet) {
        ::tcsetattr(tty, TCSAFLUSH, &saved);
        (void)!::write(tty, "\n", 1);
    }
    ::close(tty);
    // End of input with nothing read gives none. A bare Enter gives an empty password.
    if (!ended && line.empty())
        return std::nullopt;
    return line;
}

std::optional<std::string> PasswordSource::Ask(const std::string& prompt) const {
    if (!file_.empty()) {
        std::ifstream in(file_);
        std::string line;
        if (in && std::getline(in, line)) {
            // A trailing carriage return is dropped from the first line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        std::cerr << "Cannot read the password file " << file_ << ": "
                  << (in ? "it is empty" : std::strerror(errno)) << "\n";
        return std::nullopt;
    }
    if (const std::optional<std::string> password = TakePasswordFromEnvironment())
        return password;
    return AskTerminal(prompt + " ", false);
}

} // namespace kelvo::cli
