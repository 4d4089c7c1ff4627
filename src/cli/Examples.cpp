/*
 * Appends a usage example to each registered subcommand's help footer, and gives the main command
 * a footer that lists all of these examples in order.
 */
#include "Examples.h"

#include <utility>
#include <vector>

namespace kelvo::cli {

namespace {

const std::vector<std::pair<const char*, const char*>>& Examples() {
    // Built once, on the first call; the order here is the order of the main footer's list.
    static const std::vector<std::pair<const char*, const char*>> examples = {
        {"new", "kelvobackup-cli new Documents --source ~/Documents --dest /mnt/backup "
                "SetCollision=stack SetCollision.purge=7"},
        {"set", "kelvobackup-cli set Documents archive=true --add-source ~/Pictures"},
        {"remove", "kelvobackup-cli remove Documents --yes"},
        {"list", "kelvobackup-cli list"},
        {"show", "kelvobackup-cli show Documents --json > documents.json"},
        {"import", "kelvobackup-cli import /media/usb/Documents.kbt"},
        {"run", "kelvobackup-cli run Documents --verify"},
        {"verify", "kelvobackup-cli verify Documents --against-source"},
        {"contents", "kelvobackup-cli contents Documents ~/Documents"},
        {"restore", "kelvobackup-cli restore Documents ~/Documents/report.odt --to /tmp/restored"},
        {"sets", "kelvobackup-cli sets Documents"},
        {"check", "kelvobackup-cli check --max-age 3"},
        {"log", "kelvobackup-cli log Documents --tail 20 --follow"},
        {"sync", "kelvobackup-cli sync Mirror"},
        {"schedule", "kelvobackup-cli schedule"},
        {"decrypt", "kelvobackup-cli decrypt /mnt/backup/Documents.kbc --out /tmp/plain"},
        {"options", "kelvobackup-cli options set SMTPServer=mail.example.org"},
        {"registry", "kelvobackup-cli registry export HKEY_CURRENT_USER\\\\Software backup.reg"},
        {"messages", "kelvobackup-cli messages"},
    };
    return examples;
}

} // namespace

void AddExamples(CLI::App& app) {
    std::string all = "Examples:";
    for (const auto& [name, example] : Examples()) {
        CLI::App* command = nullptr;
        for (CLI::App* candidate : app.get_subcommands({}))
            if (candidate->get_name() == name)
                command = candidate;
        // An example whose subcommand is not registered is skipped, both in the commands and in
        // the main list.
        if (!command)
            continue;
        const std::string footer = command->get_footer();
        // An existing footer is kept, followed by a blank line; check's allowed-age text, for
        // example, stays above its example.
        command->footer((footer.empty() ? "" : footer + "\n\n") + "Example: " + example);
        all += std::string("\n  ") + example;
    }
    app.footer(all);
}

} // namespace kelvo::cli
