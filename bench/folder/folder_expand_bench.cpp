// Expands one dropped folder the way the page asks the app to: the
// expand_upload_paths command, run by the dispatcher on the worker pool.
// Prints the paths one a line, as `find -type f | sort` does beside it.
//   folder_expand_bench FOLDER

#include <cstdio>
#include <future>
#include <string>

#include "app/app_context.h"
#include "commands/dispatcher.h"
#include "state/shared_state.h"

namespace {

using namespace corvane;

// The command touches neither the window nor the credentials; these stand-ins
// only complete the context every command is given.
class NoWindow final : public AppHandle {
public:
    ShellResult emit(std::string_view, const Json&) override { return {}; }
    MainWindow* main_window() override { return nullptr; }
    void exit(int) override {}
};

class NoCredentials final : public CredentialStore {
protected:
    Result<std::optional<std::string>> lookup(std::string_view) const override { return std::nullopt; }
    Result<void> write(std::string_view, std::string_view) const override { return {}; }
    bool remove(std::string_view) const override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    SharedState state{AppState{}};
    NoWindow window;
    Runtime runtime;
    NoCredentials credentials;
    AppContext context{state, window, runtime, credentials};
    Dispatcher dispatcher(context);

    std::promise<Reply> answered;
    dispatcher.call("expand_upload_paths", Json{{"paths", {argv[1]}}},
                    [&answered](Reply reply) { answered.set_value(std::move(reply)); });
    const Reply reply = answered.get_future().get();
    runtime.finish();

    const Json* paths = std::get_if<Json>(&reply);
    if (paths == nullptr) {
        const auto* error = std::get_if<AppError>(&reply);
        std::fprintf(stderr, "%s\n", error ? error->message().c_str() : std::get<Rejection>(reply).text.c_str());
        return 1;
    }
    for (const Json& path : *paths) std::printf("%s\n", path.get_ref<const std::string&>().c_str());
    return 0;
}
