// The top core layer sees every layer below it, but not SDL: this must not
// compile.
#include <SDL.h>

int probe_frame_sees_sdl() { return SDL_GetTicks() != 0; }
