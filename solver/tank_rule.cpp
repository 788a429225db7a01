/*
 * Sets the lines of tanks at a limit by the sign of their flow, after update_flows has stored the
 * trial's flows and cleared topology_changed.
 */
#include "solver/tank_rule.h"

#include "network/tanks.h"

namespace hydran {

void apply_tank_limits_in_trial(Model& m) {
    for (int k = 1; k <= tank_limit(m.tank_count); ++k) {
        const int status = m.TankTable.status[k];
        if (status == TANK_NORMAL) continue;
        const int p = tank_pipe(m, k);
        if (p == 0) continue;
        // For a closed line the trials leave its equivalent flow here.
        const float into_tank = tank_sign(m, p) * m.PipeTable.flow[p];
        const int16_t old = m.PipeTable.closed[p];
        // Zero flow reopens either kind; a full tank's line opens at -2 and closes at +2.
        const bool reopen = (status == TANK_FULL && into_tank <= 0.0f) ||
                            (status == TANK_EMPTY && into_tank >= 0.0f);
        m.PipeTable.closed[p] = reopen ? 0 : 1;
        if (m.PipeTable.closed[p] != old) m.topology_changed = 1;
    }
}

}  // namespace hydran
