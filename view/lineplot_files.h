// Reading the two LINEPLOT files of a run: GEOMETRY (the network of each
// data set as read) and the results data file (every solution's values).
//
// The results file holds no counts and no identifiers: how many records a
// solution has, and which pipe or junction each one belongs to, follows
// from GEOMETRY. Both files are read through the record engine with the
// layouts their writers use, and every record is checked against what the
// other file says it must be, so that files of two different runs are
// refused instead of drawn wrongly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hydran::view {

struct GeometryPipe {
    int number = 0;
    int node1 = 0;  // 0: a fixed grade node (also the first end of a PRV line)
    int node2 = 0;
    float pump_field = 0;  // 0 none, positive power, negative pump curve data
    float diameter = 0;    // inches or mm
    float roughness = 0;
};

struct GeometryJunction {
    int number = 0;
    float elevation = 0;
};

// One data set of GEOMETRY, with what the results file's blocks hold.
struct DataSetGeometry {
    std::vector<GeometryPipe> pipes;
    std::vector<GeometryJunction> junction_records;  // as read, input order
    bool complete = false;  // its end mark was read
    long first_record = 0;  // record number of its count record

    // Derived: node numbers of the junctions in ascending order (the order
    // of the junction records of a solution), and the indices into `pipes`
    // of the pipes with a fixed grade end and of the pipes with a pump.
    std::vector<int> junctions;
    std::vector<int> fixed_grade_pipes;
    std::vector<int> pump_pipes;

    // Records of one solution, time record excluded.
    long block_records() const {
        return long(pipes.size() + junctions.size() + fixed_grade_pipes.size() + pump_pipes.size());
    }
};

// Values of one solution. A value the writer could not fit in its field
// (ten asterisks) reads as NaN.
struct Solution {
    bool has_time = false;
    float time = 0;             // hours from the start of the EPS
    long first_record = 0;      // record number of its first record
    std::vector<float> velocity;     // per pipe, ft/s or m/s, signed
    std::vector<float> headloss;     // per pipe, per 1000 of length, signed
    std::vector<float> grade;        // per junction
    std::vector<float> fixed_grade;  // per pipe with a fixed grade end
    std::vector<float> pump_head;    // per pipe with a pump
};

struct DataSetResults {
    int unit_index = 0;  // 1 CFS, 2 GPM, 3 MGD, 5 CMD
    float specific_gravity = 1;
    int eps_flag = 0;
    long header_record = 0;
    std::vector<Solution> solutions;
    // The run ended after writing the time of a solution and before its
    // values (the trials failed, or too many changes): that time.
    bool ended_early = false;
    float end_time = 0;
};

struct DataSet {
    DataSetGeometry geometry;
    DataSetResults results;
    bool has_results = false;  // the results file reached this data set
};

struct LineplotRun {
    std::vector<DataSet> data_sets;
};

// Reads every data set of a GEOMETRY text. Only the last data set may be
// incomplete (the run ended while its pipe or junction records were read).
// On a fault returns false with a message naming the record.
bool read_geometry(std::string_view text, const std::string& file_name,
                   std::vector<DataSetGeometry>& data_sets, std::string* error);

// Reads a results data file against the geometry of the same run.
bool read_results(std::string_view text, const std::string& file_name,
                  std::vector<DataSetGeometry> geometry, LineplotRun& run, std::string* error);

// Both files from disk.
bool read_lineplot_files(const std::string& results_path, const std::string& geometry_path,
                         LineplotRun& run, std::string* error);

}  // namespace hydran::view
