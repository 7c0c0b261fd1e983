/*
 * Holds the table of command-line verbs, each with its run function, summary and usage, plus the
 * helpers the entry point uses on it. verbUsage finds a verb's usage by name, programUsage gathers
 * the summaries into the program's usage, and asksForHelp scans a verb's arguments for a help
 * flag. The table is a function-local static built on the first call, so the references and text
 * pointers handed out stay valid for the whole run. Its order is both the order of the Verbs list
 * in the usage and the order in which main matches a verb.
 */
#include <QString>

#include "cli/commands.h"

namespace halvernp::cli {

const std::vector<Verb>& verbs() {
    // The summaries are padded so their descriptions line up in one column. A summary that runs
    // over two lines carries its own indentation on the second line, as save and program do.
    static const std::vector<Verb> table{
        {"show", runShow, "show [IN.dat] [--json]                    list both option pages",
         "Usage: halvernp-cli show [IN.dat] [--json]\n"
         "Shows both option pages of the start-up codeplug, or of IN loaded as Load Codeplug\n"
         "loads it, and the six sets as their Set editors show them."},
        {"save", runSave,
         "save [--from IN.dat] [--from-json IN.json] -o OUT.dat [NAME=VALUE ...]\n"
         "                                            set options, write a codeplug file",
         "Usage: halvernp-cli save [--from IN.dat] [--from-json IN.json] -o OUT.dat\n"
         "                         [--force] [NAME=VALUE ...]\n"
         "Saves the start-up codeplug, or IN loaded as Load Codeplug loads it, to OUT,\n"
         "after setting each NAME (a control of the option pages, or setB.NAME of the Set\n"
         "editor of code B, A to F) to VALUE in turn. --from-json first sets the options of\n"
         "IN.json, the JSON that show --json writes (the whole of it or any part), in the\n"
         "window's order; its labels and computed values are checked against OUT and a\n"
         "difference is reported (exit status 3)."},
        {"diff", runDiff, "diff A B [--json]                         compare two codeplugs",
         "Usage: halvernp-cli diff A B [--json]\n"
         "Compares two codeplugs, each a codeplug file or the JSON that show --json writes,\n"
         "and lists the options that differ, page by page, with their captions, names and\n"
         "both values (A -> B), then the bytes of the files that no option shows (checksums,\n"
         "stamps, the patch block). --json prints the same as one JSON object. Exits 0 when\n"
         "they are the same, 1 when they differ, 2 on a usage error or a file it cannot read."},
        {"read", runRead, "read --port PORT [-o OUT.dat] [--json]    read a pager",
         "Usage: halvernp-cli read --port PORT [-o OUT.dat] [--json] [--retries N]\n"
         "                         [--trace FILE [--force]] [--no-backup] [--log FILE.csv]\n"
         "Reads the pager on PORT (COM1 to COM256, or a device path such as /dev/ttyUSB0).\n"
         "With -o the codeplug is saved to OUT as Save Codeplug saves it, an existing OUT\n"
         "kept as OUT.bak; with --json both option pages are printed as show --json does.\n"
         "The codeplug read is also kept in the backups folder unless --no-backup is given.\n"
         "An existing trace FILE is replaced only with --force. A pager whose last programming\n"
         "in the programming log (or in FILE.csv) was interrupted is warned of."},
        {"program", runProgram,
         "program --port PORT IN.dat [NAME=VALUE ...] [-o OUT.dat] [--batch]\n"
         "                                            program a pager",
         "Usage: halvernp-cli program --port PORT IN.dat [NAME=VALUE ...] [--yes] [--retries N]\n"
         "                            [--step inc|dec --step-values A,B,C,D,E,F] [-o OUT.dat]\n"
         "                            [--trace FILE [--force]] [--batch [--count N]]\n"
         "                            [--log FILE.csv]\n"
         "Loads IN as Load Codeplug loads it, sets each NAME to VALUE as save does and programs\n"
         "the pager on PORT. --yes answers Yes to the \"LED Flash stay on\" question. --step\n"
         "steps the addresses of the codes that are on after a successful run, by 0 to 8 each.\n"
         "With -o the codeplug after the run is saved to OUT, an existing OUT kept as OUT.bak\n"
         "(-o IN.dat prepares the next pager of a production run). --batch programs pager after\n"
         "pager until Ctrl+C, or until N were programmed. Every run is noted in the programming\n"
         "log, or in FILE.csv. An existing trace FILE is replaced only with --force. --port\n"
         "given more than once with --batch runs a station: a production run on every port at\n"
         "once, one address sequence for all of them (-o is saved with the next free addresses\n"
         "before each write begins), one line per port kept up to date; a port that cannot be\n"
         "opened is left out."},
        {"simulate", runSimulate, "simulate [--dump OUT.dat]                 serve a virtual pager",
         "Usage: halvernp-cli simulate [--firmware N] [--pll-type 0-3] [--band-byte 0xNN]\n"
         "                             [--serial TEXT] [--pager-id 0xNN,0xNN] [--fresh]\n"
         "                             [--stamp TEXT] [--patch-level N] [--eeprom IN.dat]\n"
         "                             [--dump OUT.dat] [--batch N] [--ports K]\n"
         "Serves a virtual pager on a pseudo-terminal in real time and prints the device to\n"
         "open as the first line of its output. Stops at Ctrl+C (SIGINT) or SIGTERM; --dump\n"
         "then writes the pager's EEPROM to OUT as the 2048 bytes stand, an existing OUT kept\n"
         "as OUT.bak. --batch puts N pagers on the line one after another, serial numbers\n"
         "counted up, each taken off once programmed; --dump then writes OUT-1.dat, ...\n"
         "--ports K serves K pseudo-terminals at once, one device a line, each with its own\n"
         "pager or batch, serial numbers counted on from port to port; --dump then writes\n"
         "OUT-port1.dat, ... (OUT-port1-1.dat, ... for batches)."},
        {"ports", runPorts, "ports                                     list this machine's ports",
         "Usage: halvernp-cli ports\n"
         "Lists the ports COM1 to COM256 whose device exists on this machine: the device\n"
         "each opens (/dev/ttyUSB(n-1) unless HalvernP.ports names another),\n"
         "what the system says of it, and whether you may open it, and if not, why. Then\n"
         "the serial devices that no port reaches, with the HalvernP.ports line that would\n"
         "map one."},
    };
    return table;
}

// The match is linear and exact. A name that is handled in main rather than in the table, such as
// "help", gives an empty usage.
QString verbUsage(std::string_view name) {
    for (const Verb& verb : verbs())
        if (name == verb.name)
            return QString::fromUtf8(verb.usage);
    return {};
}

QString programUsage() {
    QString text =
        "Usage: halvernp-cli VERB [options]\n"
        "       halvernp-cli VERB --help     the usage of one verb\n"
        "       halvernp-cli --version       the program's version\n"
        "Verbs:\n";
    // Only the first line of each summary gets the two-space indent here; continuation lines
    // already hold their own spaces.
    for (const Verb& verb : verbs())
        text += QStringLiteral("  ") + QString::fromUtf8(verb.summary) + "\n";
    // Dropping the last line end lets callers add their own, as printOut in main does, so the
    // usage ends with a single line end.
    text.chop(1);
    return text;
}

bool asksForHelp(const QStringList& args) {
    for (const QString& arg : args) {
        // "--" ends the options, so a later "--help" is an argument such as a file name. For
        // example, {"--", "--help"} gives false, while {"--port", "COM1", "-h"} gives true.
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

}  // namespace halvernp::cli
