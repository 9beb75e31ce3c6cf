// Feeds arbitrary text to the strict token response decoder. Whatever it
// accepts, written out again as a token response, must decode to the very
// same value: a decoder that lost or bent a field on the way (a token cut at
// a NUL, an expiry wrapped round) would break this.

#include <cstdint>
#include <string_view>

#include "decoder_finding.h"
#include "json/json.h"
#include "services/auth_response.h"

namespace {

corvane::Json as_token_response(const corvane::AuthResponse& response) {
    return corvane::Json{{"access_token", response.access_token},
                {"refresh_token", response.refresh_token},
                {"expires_in", response.expires_in},
                {"user", {{"id", response.user.id}, {"email", response.user.email}}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto decoded = corvane::decode_auth_response(body);
    if (!decoded) return 0;
    if (decoded != corvane::decode_auth_response(body)) broken("two readings differ", size);
    const auto again = corvane::decode_auth_response(corvane::dump_json(as_token_response(*decoded)));
    if (again != decoded) broken("no round trip", size);
    return 0;
}
