#pragma once

#include <httplib.h>

#include <string_view>

#include "account_store.h"
#include "chaos.h"
#include "fault_switches.h"
#include "options.h"
#include "upload_store.h"

namespace corvane::devserver {

// What every route handler may reach; it outlives the server.
struct ServerContext {
    const Options& options;
    AccountStore& accounts;
    FaultSwitches& faults;
    Chaos& chaos;
    UploadStore& uploads;
};

void add_auth_routes(httplib::Server& server, ServerContext& context);
void add_graph_routes(httplib::Server& server, ServerContext& context);
// Whether `id` names one of the graphs the graph routes list.
bool is_demo_graph(std::string_view id);
void add_upload_routes(httplib::Server& server, ServerContext& context);
void add_dev_routes(httplib::Server& server, ServerContext& context);

}  // namespace corvane::devserver
