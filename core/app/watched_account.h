#pragma once

#include "app/app_context.h"

namespace corvane {

// Has the application's watching follow the signed-in account's watched
// folders: nothing while nobody is signed in. Called after every sign-in,
// restore, sign-out and change of settings; a front end without watching
// (context.watching null) is left alone.
void follow_signed_in_account(AppContext& context);

}  // namespace corvane
