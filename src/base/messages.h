// Every text the engine shows: box titles, the start-up and data messages,
// the panel's labels and activity lines. Windows-1252, "\r" breaks lines.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace kw::msg {

// The title of every box.
inline constexpr const char* error_title = "Fehler";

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

// The status line.
inline constexpr const char* not_mobile = "Objekt ist nicht mobil!";
inline constexpr const char* path_underway = "Ist unterwegs!";
inline constexpr const char* path_arrived = "Ziel erreicht!";
inline constexpr const char* path_unreachable = "Ziel nicht erreichbar!";
// A journal of the session written beside the program (F8), or why not.
inline std::string journal_written(const std::string& name) { return "Journal gespeichert: " + name; }
inline std::string journal_not_written(const std::string& reason) { return "Journal nicht gespeichert: " + reason; }
inline constexpr const char* journal_too_long = "zu lang, um es im Speicher zu halten";

// Saving and loading the game: the notes on the status line.
inline constexpr const char* game_saved = "Spiel gespeichert";
inline constexpr const char* game_loaded = "Spiel geladen";
inline constexpr const char* save_missing = "Kein Spielstand gefunden";
inline constexpr const char* save_foreign = "Datei ist kein Spielstand";
inline constexpr const char* save_damaged = "Spielstand besch\xE4" "digt";
inline constexpr const char* save_newer = "Spielstand aus einer neueren Version";
inline constexpr const char* save_other_data = "Spielstand passt nicht zu den Daten";
// The safe writer's reason, when it gave one.
inline std::string save_failed(const std::string& reason) {
    return std::string("Spielstand konnte nicht gespeichert werden") + (reason.empty() ? "" : ": " + reason);
}

// The panel strip and the frame rate.
inline constexpr const char* frame_rate_label = "Frames/Sekunde: ";
inline constexpr const char* speed_label = "Geschw:";
inline constexpr const char* activity_idle = "Tut nichts";
inline constexpr const char* activity_travelling = "Ist unterwegs";
inline std::string activity_building(const std::string& product_name) { return "Baut " + product_name; }
inline std::string activity_time_left(int32_t ms) { return "Noch " + std::to_string(ms) + "ms"; }
inline std::string group_more(size_t more) { return "und " + std::to_string(more) + " weitere"; }

// The map editor: its panel and what its status line says.
inline constexpr const char* editor_title = "Karteneditor";
inline constexpr const char* tile_kind_names[4] = {"Gras", "Haus", "Baum", "Hochhaus"};
inline constexpr const char* editor_button_labels[4] = {"Laden", "Speichern", "Neu", "Generieren"};
inline constexpr const char* editor_unsaved = "Ungespeicherte \xC4nderungen";
// The size keys as the layout names them ("+/-").
inline std::string editor_size_label(const std::string& keys) { return "Gr\xF6\xDF" "e (" + keys + "):"; }
inline constexpr const char* editor_seed_label = "Startwert:";
inline constexpr const char* editor_tools_label = "Werkzeug:";
inline constexpr const char* editor_tool_labels[4] = {"1", "3", "5", "F\xFCllen"};
// The help lines, with the names of the keys on the user's layout: z, y
// and s are the keys at the US Z, Y and S, and so on.
inline std::vector<std::string> editor_key_help(const std::string& z, const std::string& y, const std::string& s,
                                                const std::string& first_kind, const std::string& last_kind,
                                                const std::string& brush, const std::string& fill) {
    // "\374" is the u with umlaut, in octal so that the letters after it stay letters.
    return {"Links: malen",
            "Rechts: Art",
            "Strg+" + z + " zur\374ck",
            "Strg+" + y + " wieder",
            "Strg+" + s + " sichern",
            first_kind + "-" + last_kind + ": Art",
            brush + ": Pinsel 1/3/5",
            fill + ": F\374llen",
            "Minikarte: Ansicht"};
}
inline std::string editor_bad_map_name(const std::string& name, const std::string& folder) {
    return "Der Kartenname '" + name + "' ist ung\xFCltig: erlaubt ist nur ein Dateiname im Ordner " + folder +
           " !" + program_ends;
}
inline constexpr const char* map_saved = "Karte gespeichert";
// A file written to the user's folder because the program folder takes no
// writes: what was saved and where ("Karte gespeichert in /home/...").
inline std::string saved_in(const std::string& saved, const std::string& folder) { return saved + " in " + folder; }
inline std::string screenshot_saved(const std::string& file) { return file + " gespeichert"; }
inline constexpr const char* map_loaded = "Karte geladen";
inline std::string map_not_saved(const std::string& path, const std::string& reason) {
    return "Konnte Karte '" + path + "' nicht speichern: " + reason;
}
inline std::string map_not_loaded(const std::string& path, const std::string& reason) {
    return "Konnte Karte '" + path + "' nicht laden: " + reason;
}
inline constexpr const char* map_too_tall = "zu viele Zeilen f\xFCr ihre Breite";
inline constexpr const char* folder_missing = "der Ordner fehlt";
inline constexpr const char* file_missing = "die Datei fehlt";
inline constexpr const char* not_a_map = "keine lesbare Karte";
inline std::string side_by_side(int32_t side) { return std::to_string(side) + " x " + std::to_string(side); }
inline std::string new_named_map(const std::string& path) { return "Neue Karte '" + path + "' (noch nicht gespeichert)"; }
inline std::string new_map(int32_t side) { return "Neue Karte " + side_by_side(side); }
inline std::string map_generated(int32_t side, uint32_t seed) {
    return "Karte erzeugt, " + side_by_side(side) + ", Startwert " + std::to_string(seed);
}
inline std::string press_again(const std::string& button) {
    return "Ungespeicherte \xC4nderungen! Noch einmal " + button + " verwirft sie.";
}
inline constexpr const char* escape_again = "Ungespeicherte \xC4nderungen! Noch einmal Escape beendet ohne Speichern.";
inline constexpr const char* undone = "R\xFC" "ckg\xE4ngig gemacht";
inline constexpr const char* nothing_to_undo = "Nichts r\xFC" "ckg\xE4ngig zu machen";
inline constexpr const char* redone = "Wiederhergestellt";
inline constexpr const char* nothing_to_redo = "Nichts wiederherzustellen";
inline std::string kind_chosen(int32_t kind) { return std::string("Gew\xE4hlt: ") + tile_kind_names[kind]; }
inline constexpr const char* start_tile_kept =
    "Startfelder bleiben Gras: dort stellt das Spiel seine ersten Einheiten auf";
inline std::string brush_chosen(int32_t side) { return "Pinsel: " + side_by_side(side) + " Felder"; }
inline constexpr const char* fill_chosen = "F\xFCllen: ein Klick f\xFCllt zusammenh\xE4ngende Felder einer Art";
inline std::string fill_too_large(size_t most) {
    return "Zu gro\xDF" "e Fl\xE4" "che zum F\xFCllen: h\xF6" "chstens " + std::to_string(most) + " Felder";
}
inline std::string filled(size_t cells) { return "Gef\xFCllt: " + std::to_string(cells) + " Felder"; }
inline std::string size_chosen(int32_t side) { return "Gr\xF6\xDF" "e f\xFCr Neu und Generieren: " + side_by_side(side); }

}  // namespace kw::msg
