// The kinds file ("Objekte\Data.dat") as a commented TOML text and back.
//
// The text holds every byte of the file: the kinds with their fields and
// option items as the README names them, each line's own line end where it is
// not CR LF, and what a file that ends early or carries bytes after its last
// kind holds beyond its values. Text is UTF-8 there and Windows-1252 in the
// file; the five bytes Windows-1252 leaves unassigned are written as \u0081
// and the like. So text_to_kinds(kinds_to_text(bytes)) gives the bytes back.
#pragma once
#include <string>

namespace kwpack {

// The text of a kinds file's bytes. Any bytes give a text; kinds_to_text
// says nothing of whether start-up accepts them.
std::string kinds_to_text(const std::string& bytes);

struct KindsFromText {
    bool ok = false;
    std::string bytes;   // the kinds file, when ok
    std::string error;   // "line 12: <reason>", when not
};

// The kinds file a text describes, or the first bad value with its line.
KindsFromText text_to_kinds(const std::string& text);

}  // namespace kwpack
