// The title screen shown once at start-up: a framed banner, a pause for
// RETURN, and the framed screen of the program's capacity limits.
#include "title/title.h"

#include "network/card_layouts.h"
#include "network/format_limits.h"

namespace hydran {

namespace {

// Four empty lines, the eighteen lines of the box (22 blanks and 35
// columns each), four empty lines.
constexpr const char* BANNER =
    "(////"
    "22X,'* * * * *   H Y D R A N   * * * * *'/"
    "22X,'*                                 *'/"
    "22X,'*         HYDRAN Project          *'/"
    "22X,'*   Hydraulic Analysis Program    *'/"
    "22X,'*            for  the             *'/"
    "22X,'*          Distribution           *'/"
    "22X,'*               of                *'/"
    "22X,'*        Pressure and Flows       *'/"
    "22X,'*               in                *'/"
    "22X,'*      Pipe Network Systems       *'/"
    "22X,'*               by                *'/"
    "22X,'*      the HYDRAN developers      *'/"
    "22X,'*                                 *'/"
    "22X,'*         VERSION - 3.20          *'/"
    "22X,'*          (1000 PIPES)           *'/"
    "22X,'*           (04/05/88)            *'/"
    "22X,'*                                 *'/"
    "22X,'* * * * * * * * * * * * * * * * * *'"
    "////)";

// Eleven lines of 9 blanks and a 61-column box. The limits shown are the
// ones that remain: the card format's fields (network/format_limits.h);
// every table is sized from the data set.
constexpr const char* LIMITS =
    "("
    "9X,'* * * * * * * *  P R O G R A M   L I M I T S  * * * * * * * *'/"
    "9X,'*                                                           *'/"
    "9X,'*        The following limits apply to this version         *'/"
    "9X,'*        __________________________________________         *'/"
    "9X,'*                                                           *'/"
    "9X,'*  no. of PIPES = 99999      no. of JUNCTION NODES = 99999  *'/"
    "9X,'*  PIPE/NODE  NUMBER = 99999   (first node of a pipe 9999,  *'/"
    "9X,'*  99999 with a W in column 2 of the control record)        *'/"
    "9X,'*  PUMPS, FGN s, PRV s, TANKS, SWITCHES and PERIODS: as     *'/"
    "9X,'*  many as the data set holds and the memory allows         *'/"
    "9X,'* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * *'"
    ")";

// The screen spells the limits out; a change of them must show here too.
static_assert(COUNT_MAX == 99999 && NUMBER_MAX == 99999 && FIRST_NODE_MAX == 9999 &&
              card_layout::MAX_FIRST_NODE == FIRST_NODE_MAX &&
              card_layout::MAX_FIRST_NODE_WIDE == NUMBER_MAX && card_layout::WIDE_NODES_CODE == 'W');

}  // namespace

void show_title_screen(FileUnits& io) {
    io.write(UNIT_CONSOLE, BANNER);
    io.write(UNIT_CONSOLE, "(10X,'Press RETURN to continue')");
    char answer[4];
    io.read(UNIT_CONSOLE, "(A4)", {In::chars(answer, 4)});
    io.write(UNIT_CONSOLE, "(//////)");
    io.write(UNIT_CONSOLE, LIMITS);
    io.write(UNIT_CONSOLE, "(//////)");
}

}  // namespace hydran
