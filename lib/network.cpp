#include "hydran/hydran.h"

namespace hydran {

struct Network::State {};

namespace {
[[noreturn]] void not_yet(const char* what) { throw Error(std::string("not yet: ") + what); }
}  // namespace

Network::Network(std::unique_ptr<State> state) : state_(std::move(state)) {}
Network::Network(const Network& other) : state_(std::make_unique<State>(*other.state_)) {}
Network& Network::operator=(const Network& other) {
    if (this != &other) state_ = std::make_unique<State>(*other.state_);
    return *this;
}
Network::Network(Network&&) noexcept = default;
Network& Network::operator=(Network&&) noexcept = default;
Network::~Network() = default;

Network Network::from_card_file(const std::string&) { not_yet("from_card_file"); }
Network Network::from_card_text(std::string_view, std::string_view) { not_yet("from_card_text"); }
Network Network::from_inp_file(const std::string&, const InpOptions&) { not_yet("from_inp_file"); }
Network Network::from_inp_text(std::string_view, std::string_view, const InpOptions&) { not_yet("from_inp_text"); }

std::string Network::title() const { not_yet("title"); }
std::string Network::flow_unit() const { not_yet("flow_unit"); }
std::string Network::pressure_unit() const { not_yet("pressure_unit"); }
bool Network::is_si() const { not_yet("is_si"); }
bool Network::is_eps() const { not_yet("is_eps"); }
std::vector<std::string> Network::load_notes() const { not_yet("load_notes"); }
std::string Network::card_text() const { not_yet("card_text"); }

int Network::junction_count() const { not_yet("junction_count"); }
int Network::pipe_count() const { not_yet("pipe_count"); }
int Network::tank_count() const { not_yet("tank_count"); }
int Network::pump_count() const { not_yet("pump_count"); }
int Network::prv_count() const { not_yet("prv_count"); }
std::string Network::junction_id(int) const { not_yet("junction_id"); }
std::string Network::pipe_id(int) const { not_yet("pipe_id"); }
std::string Network::tank_id(int) const { not_yet("tank_id"); }
std::string Network::pump_id(int) const { not_yet("pump_id"); }
std::string Network::prv_id(int) const { not_yet("prv_id"); }
std::pair<int, int> Network::pipe_junctions(int) const { not_yet("pipe_junctions"); }
int Network::junction_index(std::string_view) const { not_yet("junction_index"); }
int Network::pipe_index(std::string_view) const { not_yet("pipe_index"); }
int Network::tank_index(std::string_view) const { not_yet("tank_index"); }
int Network::pump_index(std::string_view) const { not_yet("pump_index"); }
int Network::prv_index(std::string_view) const { not_yet("prv_index"); }

#define HYDRAN_NOT_YET_VALUE(type, name)                                   \
    type Network::name(std::string_view) const { not_yet(#name); }         \
    type Network::name(int) const { not_yet(#name); }                      \
    void Network::set_##name(std::string_view, type) { not_yet("set_" #name); } \
    void Network::set_##name(int, type) { not_yet("set_" #name); }
HYDRAN_NOT_YET_VALUE(double, junction_demand)
HYDRAN_NOT_YET_VALUE(double, junction_elevation)
HYDRAN_NOT_YET_VALUE(PipeStatus, pipe_status)
HYDRAN_NOT_YET_VALUE(double, pipe_diameter)
HYDRAN_NOT_YET_VALUE(double, pipe_length)
HYDRAN_NOT_YET_VALUE(double, pipe_roughness)
HYDRAN_NOT_YET_VALUE(double, pipe_minor_loss)
HYDRAN_NOT_YET_VALUE(double, fixed_grade)
HYDRAN_NOT_YET_VALUE(double, prv_setting)
HYDRAN_NOT_YET_VALUE(double, tank_level)
#undef HYDRAN_NOT_YET_VALUE
PumpData Network::pump(std::string_view) const { not_yet("pump"); }
PumpData Network::pump(int) const { not_yet("pump"); }
void Network::set_pump(std::string_view, const PumpData&) { not_yet("set_pump"); }
void Network::set_pump(int, const PumpData&) { not_yet("set_pump"); }

Results Network::run(const RunOptions&) const { not_yet("run"); }
const SteadySolution& Network::solve_steady() { not_yet("solve_steady"); }

}  // namespace hydran
