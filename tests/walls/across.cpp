// Compiled with a room's include path only: WALL_HEADER across the room's wall must fail to
// compile, one the room may see must compile.
#include WALL_HEADER
