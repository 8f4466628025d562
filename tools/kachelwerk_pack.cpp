// kachelwerk-pack: the pack maker's tool. Checks a data pack, turns the kinds
// file into text and back, and makes a starter pack. See usage_text below.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/object_kinds.h"
#include "base/config.h"
#include "data_pack/default_pack.h"
#include "data_pack/pack_writer.h"
#include "pack/kinds_text.h"
#include "pack/pack_check.h"
#include "platform/headless/headless_backend.h"
#include "platform/safe_write.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;
using namespace kwpack;

namespace {

const char* const usage_text =
    "kachelwerk-pack - make and check data packs of the Kachelwerk engine\n"
    "\n"
    "USAGE\n"
    "    kachelwerk-pack check DIR\n"
    "    kachelwerk-pack kinds-to-text DIR\n"
    "    kachelwerk-pack text-to-kinds DIR\n"
    "    kachelwerk-pack new DIR\n"
    "    kachelwerk-pack --help\n"
    "\n"
    "DIR is a pack: a program folder holding Tiles/, Sprites/, GUI/, Maps/ and Objekte/.\n"
    "\n"
    "COMMANDS\n"
    "    check DIR\n"
    "        Reads the pack the way the game's start-up does and lists every problem at\n"
    "        once: the file, the place in it, what is wrong, and the message box start-up\n"
    "        would show (or that start-up goes on without one, where the data loads but\n"
    "        does not say what it seems to). Exit status 0 for a clean pack, 1 otherwise.\n"
    "\n"
    "    kinds-to-text DIR\n"
    "        Writes Objekte/Data.toml: the kinds file Objekte/Data.dat as commented TOML\n"
    "        text, its fields named as in the README. A kinds file start-up refuses is\n"
    "        not converted; check tells why.\n"
    "\n"
    "    text-to-kinds DIR\n"
    "        Writes Objekte/Data.dat from Objekte/Data.toml. A bad value is refused with\n"
    "        its line and a reason, and Data.dat is left as it was. The text of a kinds\n"
    "        file turns back into the same bytes.\n"
    "\n"
    "    new DIR\n"
    "        Makes a starter pack in DIR (a new or empty folder): the default pack's\n"
    "        pictures, kinds file and its Data.toml, and a 20 x 20 start map.\n"
    "\n"
    "FILES\n"
    "    Every file is written to a temporary file first and renamed over the old\n"
    "    one, so a failed write leaves the old file as it was.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 done (check: no problem), 1 a problem in the data or a file not written,\n"
    "    2 a usage error.\n";

// 64 MiB, or 67108864 bytes; the message in text_to_kinds_command spells the limit out, so the two
// change together.
constexpr size_t max_text_bytes = size_t{64} << 20;
// text_to_kinds_command and new_pack spell the Objekte folder out by themselves, so a new folder
// name has to reach them too.
const std::string kinds_data_path = std::string(kw::objects_folder) + "Data.dat";
const std::string kinds_text_path = std::string(kw::objects_folder) + "Data.toml";

int usage_error(const char* what) {
    std::fprintf(stderr, "kachelwerk-pack: %s\n(kachelwerk-pack --help tells how to use it)\n", what);
    return 2;
}

bool is_folder(const std::string& dir) {
    // The error_code form does not throw; a path that is missing or cannot be looked up counts as
    // no folder.
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

// Writes a file of the pack through the safe writer, at the host path the
// data path means inside the pack.
bool write_pack_file(const kw::FileSystem& files, const std::string& data_path, const std::string& bytes) {
    const auto host = files.resolve_for_writing(data_path);
    std::string reason;
    // Set here because without a host path the writer is not called and the reason would stay
    // empty.
    if (!host) reason = "its folder is missing or lies outside the pack";
    if (host && kw::write_file_safely(*host, bytes.data(), bytes.size(), &reason)) return true;
    std::fprintf(stderr, "kachelwerk-pack: cannot write %s: %s\n", data_path.c_str(), kw::cp1252_to_utf8(reason).c_str());
    return false;
}

// The problems a sink collects, for the kinds file's own checks.
class KeepRefusals final : public kw::ProblemSink {
public:
    std::vector<kw::DataProblem> refusals;
    void report(const kw::DataProblem& p) override {
        // A problem with a message ends start-up; one without lets it go on, so it is no ground
        // for refusing the kinds file.
        if (!p.message.empty()) refusals.push_back(p);
    }
};

// Start-up's own reader over the kinds file in the program folder `root`.
std::vector<kw::DataProblem> kinds_refusals(const std::string& root) {
    kw::HeadlessBackend backend;
    kw::Platform platform(backend, root);
    kw::KindList kinds;
    KeepRefusals sink;
    try {
        // The kinds that were read are thrown away; callers need only the refusals, and an empty
        // list means the reader raised none.
        kw::load_object_kinds(platform, kinds, sink);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes a refusal like the others, since callers would take an
        // empty list for a good file.
        sink.refusals.push_back({kinds_data_path, "", "does not fit in memory", "-", kw::MessageIcon::none, false});
    }
    return sink.refusals;
}

int check(const std::string& dir) {
    const auto start = std::chrono::steady_clock::now();
    const PackCheck result = check_pack(dir);
    for (const kw::DataProblem& p : result.problems) std::fputs(problem_text(p).c_str(), stdout);
    for (const std::string& n : result.notes) std::printf("note: %s\n", n.c_str());
    size_t fatal = 0;
    // Adds 1 for each problem that has a message. With five problems, two of them with a message,
    // the summary says "5 problems, 2 of them end start-up".
    for (const kw::DataProblem& p : result.problems) fatal += !p.message.empty();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result.problems.empty())
        std::printf("%s: no problems (checked in %.0f ms)\n", dir.c_str(), ms);
    else
        std::printf("%s: %zu problems, %zu of them end start-up (checked in %.0f ms)\n", dir.c_str(),
                    result.problems.size(), fatal, ms);
    // Notes do not count: a pack with notes alone still exits with 0.
    return result.problems.empty() ? 0 : 1;
}

int kinds_to_text_command(const std::string& dir) {
    kw::FileSystem files(dir);
    const auto bytes = files.read_file(kinds_data_path, kw::max_kinds_file_bytes);
    const auto refusals = kinds_refusals(dir);
    // Both tests are needed: the bytes come from a read of their own, and kinds_to_text below must
    // not be handed an empty result.
    if (!bytes || !refusals.empty()) {
        for (const kw::DataProblem& p : refusals) std::fputs(problem_text(p).c_str(), stderr);
        std::fprintf(stderr, "kachelwerk-pack: %s is not a kinds file start-up reads; nothing written\n",
                     kinds_data_path.c_str());
        return 1;
    }
    if (!write_pack_file(files, kinds_text_path, kinds_to_text(*bytes))) return 1;
    std::printf("wrote %s\n", kinds_text_path.c_str());
    return 0;
}

int text_to_kinds_command(const std::string& dir) {
    kw::FileSystem files(dir);
    const auto text = files.read_file(kinds_text_path, max_text_bytes);
    if (!text) {
        std::fprintf(stderr, "kachelwerk-pack: cannot read %s (missing, or larger than 64 MiB)\n", kinds_text_path.c_str());
        return 1;
    }
    // The text has to pass twice before Data.dat is touched: text_to_kinds refuses what it cannot
    // turn into bytes, then start-up's reader judges the bytes themselves.
    const KindsFromText kinds = text_to_kinds(*text);
    if (!kinds.ok) {
        std::fprintf(stderr, "%s: %s\n", kinds_text_path.c_str(), kinds.error.c_str());
        return 1;
    }
    // What start-up's reader makes of the bytes, in a scratch folder of their own.
    std::error_code ec;
    // A writable array, because mkdtemp replaces the six X characters in place with the name of
    // the folder it made.
    char scratch_name[] = "/tmp/kachelwerk-pack-XXXXXX";
    if (!::mkdtemp(scratch_name)) {
        std::fprintf(stderr, "kachelwerk-pack: no scratch folder for the check\n");
        return 1;
    }
    const fs::path scratch = scratch_name;
    // kinds_refusals wants a program folder, so the file goes where a pack would have it. An error
    // here is not tested on its own; without the folder the write below fails and staged is false.
    fs::create_directories(scratch / "Objekte", ec);
    const bool staged = kw::write_file_safely((scratch / "Objekte" / "Data.dat").string(), kinds.bytes.data(), kinds.bytes.size());
    const auto refusals = staged ? kinds_refusals(scratch.string()) : std::vector<kw::DataProblem>{};
    // Removed before the outcome is looked at, so none of the returns below has to clean up.
    fs::remove_all(scratch, ec);
    if (!staged || !refusals.empty()) {
        // Reported under Data.toml, the file the user edits; the scratch path would mean nothing
        // to them.
        for (const kw::DataProblem& p : refusals)
            std::fprintf(stderr, "%s: %s: %s\n", kinds_text_path.c_str(), kw::cp1252_to_utf8(p.place).c_str(),
                         kw::cp1252_to_utf8(p.reason).c_str());
        std::fprintf(stderr, "kachelwerk-pack: start-up would refuse this kinds file; %s left as it was\n",
                     kinds_data_path.c_str());
        return 1;
    }
    if (!write_pack_file(files, kinds_data_path, kinds.bytes)) return 1;
    std::printf("wrote %s (%zu bytes)\n", kinds_data_path.c_str(), kinds.bytes.size());
    return 0;
}

int new_pack(const std::string& dir) {
    std::error_code ec;
    // A missing DIR passes. The order matters: is_empty is also true for a regular file of zero
    // bytes, so is_folder has to be asked first.
    if (fs::exists(dir, ec) && (!is_folder(dir) || !fs::is_empty(dir, ec))) {
        std::fprintf(stderr, "kachelwerk-pack: %s is there and not an empty folder; a new pack needs a new or empty one\n",
                     dir.c_str());
        return 1;
    }
    fs::create_directories(dir, ec);
    std::vector<PackFile> files = default_pack_files(kw::generate_map(20, 20, 1977));
    for (const PackFile& f : files)
        if (f.path == "Objekte/Data.dat") files.push_back({"Objekte/Data.toml", kinds_to_text(f.bytes)});
    // DIR was new or empty when tested above, so fresh mode has no changes of a user to overwrite.
    // One failed file does not stop the others, and the loop below names each failure.
    const PackReport report = write_pack(dir, files, PackMode::fresh);
    for (const std::string& f : report.failures)
        std::fprintf(stderr, "kachelwerk-pack: cannot write %s\n", kw::cp1252_to_utf8(f).c_str());
    // Files already written stay in DIR, so running new on it again is refused until the folder is
    // emptied.
    if (!report.failures.empty()) return 1;
    std::printf("made a starter pack of %zu files in %s\n"
                "edit Objekte/Data.toml and run kachelwerk-pack text-to-kinds %s, then kachelwerk-pack check %s\n",
                report.written.size(), dir.c_str(), dir.c_str(), dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    // Each command takes just one folder, which makes three arguments with the program name.
    // --help followed by a folder gets past this line and is refused as an unknown command.
    if (argc != 3) return usage_error("a command and a pack folder are needed");
    const std::string command = argv[1], dir = argv[2];
    // Handled before the folder test, as DIR may not exist yet.
    if (command == "new") return new_pack(dir);
    // Tested before the folder, so a mistyped command gives status 2 even when DIR is missing too.
    if (command != "check" && command != "kinds-to-text" && command != "text-to-kinds")
        return usage_error(("unknown command '" + command + "'").c_str());
    if (!is_folder(dir)) {
        std::fprintf(stderr, "kachelwerk-pack: %s is not a folder\n", dir.c_str());
        return 1;
    }
    if (command == "check") return check(dir);
    if (command == "kinds-to-text") return kinds_to_text_command(dir);
    // Only text-to-kinds is left here; a further command needs its own line above, a place in the
    // test for unknown commands and an entry in usage_text.
    return text_to_kinds_command(dir);
}
