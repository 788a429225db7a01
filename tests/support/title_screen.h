// The title screen as the console shows it (the carriage control of each
// record not shown), written out line by line from what it must say.
#pragma once

#include <string>
#include <vector>

namespace hydran::testing {

inline std::vector<std::string> title_screen() {
    // Rows are stored without their left margin and are all 35 characters wide; the padding inside
    // the quotes keeps the right-hand stars in line.
    std::vector<std::string> box = {
        "* * * * *   H Y D R A N   * * * * *",
        "*                                 *",
        "*         HYDRAN Project          *",
        "*   Hydraulic Analysis Program    *",
        "*            for  the             *",
        "*          Distribution           *",
        "*               of                *",
        "*        Pressure and Flows       *",
        "*               in                *",
        "*      Pipe Network Systems       *",
        "*               by                *",
        "*      the HYDRAN developers      *",
        "*                                 *",
        "*         VERSION - 3.20          *",
        "*          (1000 PIPES)           *",
        "*           (04/05/88)            *",
        "*                                 *",
        "* * * * * * * * * * * * * * * * * *",
    };
    // These rows are 61 characters wide, so an edited text needs its padding adjusted to match.
    std::vector<std::string> limits = {
        "* * * * * * * *  P R O G R A M   L I M I T S  * * * * * * * *",
        "*                                                           *",
        "*        The following limits apply to this version         *",
        "*        __________________________________________         *",
        "*                                                           *",
        "*  no. of PIPES = 99999      no. of JUNCTION NODES = 99999  *",
        "*  PIPE/NODE  NUMBER = 99999   (first node of a pipe 9999,  *",
        "*  99999 with a W in column 2 of the control record)        *",
        "*  PUMPS, FGN s, PRV s, TANKS, SWITCHES and PERIODS: as     *",
        "*  many as the data set holds and the memory allows         *",
        "* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * *",
    };
    std::vector<std::string> out(4, "");
    // A margin of 21 puts the middle of the 35 wide box in column 39; the margin of 8 below does
    // the same for the 61 wide limits.
    for (const auto& b : box) out.push_back(std::string(21, ' ') + b);
    out.insert(out.end(), 4, "");
    out.push_back(std::string(9, ' ') + "Press RETURN to continue");
    out.insert(out.end(), 7, "");
    for (const auto& l : limits) out.push_back(std::string(8, ' ') + l);
    out.insert(out.end(), 7, "");
    return out;
}

}  // namespace hydran::testing
