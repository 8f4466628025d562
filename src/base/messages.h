// Every text the engine shows: box titles, the start-up and data messages,
// the panel's labels and activity lines. Windows-1252, "\r" breaks lines.
#pragma once
#include <cstdint>
#include <string>

namespace kw::msg {

// Box titles.
inline constexpr const char* error_title = "Fehler";
inline constexpr const char* severe_error_title = "Schwerer Fehler";

// The second line of every start-up failure but the font's and the kinds file's.
inline constexpr const char* program_ends = "\rProgramm muss beendet werden !";

inline std::string no_screen_system() { return std::string("DirectX konnte nicht gefunden werden !") + program_ends; }
inline std::string no_mouse() { return std::string("Maus konnte nicht erkannt werden !") + program_ends; }
inline std::string no_keyboard() { return std::string("Tastatur konnte nicht erkannt werden !") + program_ends; }
inline constexpr const char* no_standard_font = "Konnte den Standart-Font Courier New nicht laden !";

// The full-screen form has a blank after "keinen", the windowed form none.
inline std::string no_screen(int32_t width, int32_t height, int32_t depth, bool blank_after_keinen) {
    return std::string("Konnte keinen") + (blank_after_keinen ? " " : "") + std::to_string(width) + "x" +
           std::to_string(height) + " " + std::to_string(depth) + "Bit Screen erstellen !" + program_ends;
}
inline std::string no_map(const std::string& map_name) {
    return "Konnte Map '" + map_name + "' nicht laden !" + program_ends;
}
inline std::string no_kinds_file(const std::string& path) {
    return "Konnte die Datei '" + path + "' nicht laden !\rProgramm wird beendet!";
}
inline std::string no_sprite(const std::string& shown_path) {
    return "Konnte Sprite '" + shown_path + "' nicht laden" + program_ends;
}
inline std::string out_of_memory() {
    return std::string("Nicht genug Arbeitsspeicher, um die Daten zu laden !") + program_ends;
}
// A build order whose kind is not among the builder's options.
inline constexpr const char* bad_build_order = "ToBuild-Pointer falsch!";

// The status line.
inline constexpr const char* not_mobile = "Objekt ist nicht mobil!";
inline constexpr const char* path_underway = "Ist unterwegs!";
inline constexpr const char* path_arrived = "Ziel erreicht!";
inline constexpr const char* path_unreachable = "Ziel nicht erreichbar!";

// The panel strip and the frame rate.
inline constexpr const char* frame_rate_label = "Frames/Sekunde: ";
inline constexpr const char* speed_label = "Geschw:";
inline constexpr const char* activity_idle = "Tut nichts";
inline constexpr const char* activity_travelling = "Ist unterwegs";
inline std::string activity_building(const std::string& product_name) { return "Baut " + product_name; }
inline std::string activity_time_left(int32_t ms) { return "Noch " + std::to_string(ms) + "ms"; }

}  // namespace kw::msg
