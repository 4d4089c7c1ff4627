/*
 * Builds the caption and the multi-line body of the desktop error window from the sender's class,
 * name path, name and message. The caption appends the message table's "_NotifError" text.
 */
#include "app/ApplicationError.h"

#include "log/MessageTable.h"

namespace kelvo {

std::string ApplicationErrorCaption() {
    return "Application Exception" + Msg("_NotifError");
}

std::string ApplicationErrorText(const std::string& senderClass, const std::string& namePath,
                                 const std::string& senderName, const std::string& message) {
    // Each break is these two characters; four of them in a row set the details apart from the
    // closing request.
    const std::string breakLine = "\n\r";
    return "Somewhere in the application there was an untreated exception." + breakLine +
           "Exception Sender Class:" + senderClass + breakLine +
           "Exception Sender NamePath:" + namePath + breakLine +
           "Exception Sender Name:" + senderName + breakLine + "Exception text:" + message +
           breakLine + breakLine + breakLine + breakLine + "The Application needs to be closed." +
           "Please Contact your software vendor with every possible details about the operations "
           "you have prformed before.";
}

} // namespace kelvo
