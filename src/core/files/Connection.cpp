/*
 * Checks FTP connection settings before they are used or saved. FindTextProblem goes over eight
 * text fields in a fixed order and reports the first holding a control character or, with
 * savedLine, a '|'. FindConnectionProblem runs that first, then checks the host for blanks and
 * both ports for range, answering the first problem found or none.
 */
#include "files/Connection.h"

#include "util/ControlCharacters.h"

namespace kelvo {

std::optional<ConnectionProblem> FindTextProblem(const TConnection& c, bool savedLine) {
    // Each row pairs the settings key reported to the caller with the caption used in the message;
    // Text is a reference to the connection's own field.
    const struct {
        const char* Field;
        const char* Caption;
        const std::string& Text;
    } texts[] = {{"ftp.ConnName", "connection name", c.ConnName},
                 {"ftp.Host", "host name", c.Host},
                 {"ftp.UserName", "user name", c.UserName},
                 {"ftp.Pass", "password", c.Pass},
                 {"ftp.InitDir", "initial remote directory", c.InitDir},
                 {"ftp.ProxyHost", "proxy host", c.ProxyHost},
                 {"ftp.ProxyUN", "proxy user name", c.ProxyUN},
                 {"ftp.ProxyPass", "proxy password", c.ProxyPass}};
    for (const auto& text : texts) {
        if (HasControlCharacter(text.Text))
            return ConnectionProblem{text.Field,
                                     std::string("The FTP ") + text.Caption +
                                         " holds a line break or another control character: "
                                         "sent to a server, it would end the command and "
                                         "start another."};
        // Within a field the control-character test comes first, so a field holding both reports
        // the control character.
        if (savedLine && text.Text.find('|') != std::string::npos)
            return ConnectionProblem{text.Field,
                                     std::string("The FTP ") + text.Caption +
                                         " holds \"|\", which the saved connections' file "
                                         "puts between fields."};
    }
    return std::nullopt;
}

std::optional<ConnectionProblem> FindConnectionProblem(const TConnection& c, bool savedLine) {
    if (auto problem = FindTextProblem(c, savedLine))
        return problem;
    if (c.Host.find_first_of(" \t") != std::string::npos)
        return ConnectionProblem{"ftp.Host", "The FTP host name \"" + c.Host + "\" holds blanks."};
    // The server port must be 1 to 65535, while the proxy port below also admits 0.
    if (c.Port < 1 || c.Port > 65535)
        return ConnectionProblem{"ftp.Port", "The FTP port " + std::to_string(c.Port) +
                                                 " is not a port: it is a number from 1 to 65535."};
    if (c.ProxyPort < 0 || c.ProxyPort > 65535)
        return ConnectionProblem{"ftp.ProxyPort",
                                 "The proxy port " + std::to_string(c.ProxyPort) +
                                     " is not a port: it is a number from 0 to 65535."};
    return std::nullopt;
}

} // namespace kelvo
