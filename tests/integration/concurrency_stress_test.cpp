// Hundreds of overlapping commands and opened files through one
// corvane-headless process: every command is answered exactly once, nothing
// hangs, and what is left is a state some ordering of the calls explains.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "end_to_end_fixture.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using ::testing::UnorderedElementsAreArray;
using testing::HeadlessProcess;

// Sign-ins are not part of a burst: an overlapping sign-in and sign-out fail
// the sign-in on the keychain (reported, not yet fixed), so each burst starts
// from a sign-in of its own and sign-outs land anywhere inside it.
constexpr int kBursts = 5;
constexpr int kCommandsPerBurst = 80;
constexpr int kCommands = kBursts * kCommandsPerBurst;
// Fixed, so that a failure can be replayed with the same order of lines.
constexpr unsigned kSeed = 20261216;

const std::set<std::string> kListedGraphs{"graph-personal", "graph-research", "graph-inbox"};

const Json kNoGraph = Json::parse(R"({"type":"Graph","message":"No graph selected."})");
const Json kGraphGone =
    Json::parse(R"({"type":"Graph","message":"The selected graph no longer exists. Switched to default."})");

// What one command of the burst was, to judge its answer by.
struct Sent {
    std::string command{};
    std::string file{};  // upload_file: the name of the file sent
};

class ConcurrencyStressTest : public testing::EndToEndTest {
protected:
    // Checks one answer against the outcomes its command may have under any
    // interleaving.
    void judge(const Sent& sent, const Json& answer) {
        SCOPED_TRACE(dump_json(answer));
        if (sent.command == "upload_file") {
            if (answer.contains("ok")) {
                EXPECT_EQ(answer["ok"]["filename"], sent.file);
                arrivals_expected.push_back(testing::expected_file(answer["ok"]["graph_id"].get<std::string>(),
                                                                   sent.file, upload_bytes.at(sent.file)));
                return;
            }
            // A sign-out may land anywhere in an upload: before it (no
            // session), between listing and planning (no graph) or while the
            // request runs (token refused, then its refresh refused).
            const Json& error = answer.at("err");
            EXPECT_TRUE(error["type"] == "Auth" || error == kNoGraph);
            ++failed_uploads;
        } else if (sent.command == "list_graphs") {
            if (!answer.contains("ok")) {
                EXPECT_EQ(answer["err"]["type"], "Auth");
                return;
            }
            std::set<std::string> ids;
            for (const Json& graph : answer["ok"]) ids.insert(graph["id"].get<std::string>());
            EXPECT_EQ(ids, kListedGraphs);
        } else if (sent.command == "set_active_graph") {
            // Unknown, or no longer listed after a sign-out.
            if (answer.contains("ok")) {
                EXPECT_EQ(answer["ok"], nullptr);
            } else {
                EXPECT_EQ(answer["err"], kGraphGone);
            }
        } else if (sent.command == "drain_opened_files") {
            for (const Json& path : answer.at("ok")) drained.push_back(path.get<std::string>());
        } else if (sent.command == "get_active_graph") {
            EXPECT_TRUE(is_listed_or_none(answer.at("ok")));
        } else {
            EXPECT_TRUE(answer.contains("ok")) << sent.command;
        }
    }

    static bool is_listed_or_none(const Json& graph) {
        return graph.is_null() || kListedGraphs.contains(graph["id"].get<std::string>());
    }

    std::map<std::string, std::string> upload_bytes;  // by file name
    std::vector<testing::ReceivedFile> arrivals_expected;
    std::vector<std::string> drained;
    int failed_uploads = 0;
};

TEST_F(ConcurrencyStressTest, OverlappingCommandsAreEachAnsweredOnceAndLeaveAnAllowedState) {
    start_server();
    HeadlessProcess headless = start_headless();

    // The bursts are planned, and their files written, before the clock starts.
    std::mt19937 random(kSeed);
    const auto percent = [&random] { return std::uniform_int_distribution<int>(0, 99)(random); };
    const std::vector<std::string> graph_choices{"graph-personal", "graph-research", "graph-inbox", "graph-gone"};
    struct Step {
        std::optional<std::string> opened_path;  // an {"open": …} line before the command
        Sent sent;
        Json args = Json::object();
    };
    std::vector<std::vector<Step>> bursts(kBursts);
    for (int i = 0; i < kCommands; ++i) {
        Step step;
        if (i % 4 == 0) step.opened_path = scratch / ("opened-" + std::to_string(i) + ".pdf");
        const int roll = percent();
        if (roll < 30) {
            const std::string name = "burst-" + std::to_string(i) + ".txt";
            upload_bytes[name] = "file " + std::to_string(i) + " of the burst\n";
            step.sent = {"upload_file", name};
            step.args = {{"filePath", write_scratch_file(name, upload_bytes[name])}, {"windowVisible", true}};
        } else if (roll < 50) {
            step.sent = {"list_graphs"};
        } else if (roll < 70) {
            step.sent = {"set_active_graph"};
            step.args = {{"graphId", graph_choices[static_cast<std::size_t>(percent()) % graph_choices.size()]}};
        } else if (roll < 86) {
            step.sent = {"drain_opened_files"};
        } else if (roll < 96) {
            step.sent = {"get_active_graph"};
        } else {
            step.sent = {"logout"};
        }
        bursts[static_cast<std::size_t>(i / kCommandsPerBurst)].push_back(std::move(step));
    }

    std::map<int, Sent> sent;
    std::set<std::string> opened;
    const auto started = std::chrono::steady_clock::now();
    for (const std::vector<Step>& burst : bursts) {
        ASSERT_TRUE(sign_in(headless).contains("ok"));
        for (const Step& step : burst) {
            if (step.opened_path) {
                opened.insert(*step.opened_path);
                headless.send_open({"file://" + *step.opened_path});
            }
            sent[headless.send(step.sent.command, step.args)] = step.sent;
        }
        ASSERT_TRUE(headless.wait_for_every_answer(std::chrono::steady_clock::now() + 30s))
            << "commands still unanswered after 30 s: a deadlock or a lost answer";
    }
    const auto wall_time = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(is_listed_or_none(headless.call("get_active_graph")["ok"]));
    const Json drain = headless.call("drain_opened_files");
    for (const Json& path : drain["ok"]) drained.push_back(path.get<std::string>());
    EXPECT_EQ(headless.finish(), 0);

    for (const auto& [id, command] : sent) {
        const std::vector<Json> answers = headless.answers_to(id);
        ASSERT_EQ(answers.size(), 1u) << "command " << id << " (" << command.command << ")";
        judge(command, answers.front());
    }

    EXPECT_EQ(std::multiset<std::string>(drained.begin(), drained.end()),
              std::multiset<std::string>(opened.begin(), opened.end()))
        << "every opened file must be drained exactly once";
    for (const Json& line : headless.lines()) {
        EXPECT_FALSE(line.contains("id") && line["id"].is_null()) << "a line was not understood: " << line;
    }
    // Exactly the uploads answered with success arrived, each once and whole.
    EXPECT_FALSE(arrivals_expected.empty());
    EXPECT_THAT(testing::received_files(server->received_uploads()), UnorderedElementsAreArray(arrivals_expected));

    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(wall_time).count();
    std::printf("[ figures  ] %d overlapping commands in %d bursts and %zu opened files through one process, "
                "all answered in %lld ms; uploads: %zu arrived, %d failed after a sign-out (seed %u)\n",
                kCommands, kBursts, opened.size(), static_cast<long long>(milliseconds), arrivals_expected.size(),
                failed_uploads, kSeed);
}

}  // namespace
}  // namespace corvane
