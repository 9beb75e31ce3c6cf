/*
 * Turns the command line into Options, or into one message that names the offending flag.
 * parse_command_line walks the arguments once, and each flag that takes a value fetches it through
 * the same lambda and passes it to a small parser that returns nothing for bad text. The first bad
 * argument ends the walk. The check for repeated addresses waits until the walk is over, because
 * --email and --account may come in either order.
 */
#include "options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "devserver/dev_settings.h"
#include "text/email.h"

namespace corvane::devserver {
namespace {

using Failure = std::unexpected<std::string>;

// Both bounds are inclusive. Number decides what is readable at all: an unsigned type refuses a
// minus sign.
template <typename Number>
std::optional<Number> parse_number(std::string_view text, Number lowest, Number highest) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, so "80x" is not read as 80. Empty text and numbers too
    // large for the type fail through the error code.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

std::optional<FailingUploads> parse_failing_uploads(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto count = parse_number<int>(text.substr(0, colon), 1, std::numeric_limits<int>::max());
    // Takes everything after the first colon, so "2:503" gives count 2 and status 503, while
    // "2:503:1" fails on the leftover ":1".
    const auto status = parse_number<int>(text.substr(colon + 1), 400, 599);
    if (!count || !status) return std::nullopt;
    return FailingUploads{*count, *status};
}

// A share written as a decimal from 0 to 1, such as 0.25. Read digit by digit
// rather than as a floating-point number, which not every standard library
// this server is built with can parse.
std::optional<double> parse_share(std::string_view text) {
    const auto point = text.find('.');
    // Without a point, substr takes the whole text. The part before the point is required: "0.5"
    // is read, ".5" is not.
    const auto whole = parse_number<unsigned>(text.substr(0, point), 0, 1);
    if (!whole) return std::nullopt;
    if (point == std::string_view::npos) return *whole;
    const std::string_view fraction_digits = text.substr(point + 1);
    // Six digits at most keep the fraction within the 999'999 allowed below; a point with nothing
    // after it is refused.
    if (fraction_digits.empty() || fraction_digits.size() > 6) return std::nullopt;
    const auto fraction = parse_number<unsigned>(fraction_digits, 0, 999'999);
    if (!fraction) return std::nullopt;
    // Dividing by the digit count's power of ten keeps leading zeros meaningful: "0.05" has the
    // digits "05", giving 5 / 100, while "0.5" gives 5 / 10.
    const double share = *whole + *fraction / std::pow(10.0, static_cast<double>(fraction_digits.size()));
    // Needed because the whole part may be 1: "1.0" passes, "1.5" does not.
    return share <= 1.0 ? std::optional(share) : std::nullopt;
}

std::optional<ChaosSettings> parse_chaos(std::string_view text) {
    const auto colon = text.find(':');
    const auto seed =
        parse_number<std::uint64_t>(text.substr(0, colon), 0, std::numeric_limits<std::uint64_t>::max());
    if (!seed) return std::nullopt;
    ChaosSettings chaos{.seed = *seed};
    // A seed alone keeps the rate that ChaosSettings starts with. A colon with nothing after it is
    // an error, since parse_share refuses empty text.
    if (colon == std::string_view::npos) return chaos;
    const auto rate = parse_share(text.substr(colon + 1));
    if (!rate) return std::nullopt;
    chaos.rate = *rate;
    return chaos;
}

// The e-mail address ends at the first colon; the password may hold more.
std::optional<ExtraAccount> parse_account(std::string_view text) {
    const auto colon = text.find(':');
    // Refuses a missing colon, an empty address and an empty password. "me:a:b" passes, as address
    // "me" with password "a:b".
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    return ExtraAccount{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

// Two accounts of one address could not be told apart at sign-in.
std::optional<std::string> repeated_address(const Options& options) {
    // The set starts with the demo account's address, so an extra account cannot repeat that one
    // either. Comparison uses the normalised form, but the address is returned as it was typed,
    // for the message.
    std::set<std::string> seen{normalise_email(options.email)};
    for (const ExtraAccount& account : options.extra_accounts) {
        if (!seen.insert(normalise_email(account.email)).second) return account.email;
    }
    return std::nullopt;
}

// The sign-in family is left out, so "auth" is refused like any unknown word.
std::optional<RouteFamily> parse_route_family(std::string_view text) {
    if (text == "graphs") return RouteFamily::Graphs;
    if (text == "uploads") return RouteFamily::Uploads;
    return std::nullopt;
}

}  // namespace

// Accepts numeric addresses only, since inet_pton looks up no names.
bool is_loopback_host(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    // For IPv6 only ::1 matches, compared over all its bytes.
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

// When a single-valued flag is repeated, the last one wins; --account adds to a list instead.
// --help does not end the walk, so a bad argument beside it is still reported as an error.
std::expected<ParsedCommandLine, std::string> parse_command_line(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    // Set before the walk so that --email and --password can replace them.
    options.email = settings::kDemoEmail;
    options.password = settings::kDemoPassword;

    for (std::size_t index = 0; index < arguments.size(); ++index) {
        std::string flag = arguments[index];
        std::optional<std::string> inline_value;
        // Splits at the first equals sign, so "--password=a=b" gives the value "a=b". The value
        // must be copied out before resize cuts it off the flag.
        if (const auto equals = flag.find('='); flag.starts_with("--") && equals != std::string::npos) {
            inline_value = flag.substr(equals + 1);
            flag.resize(equals);
        }
        // Gives the text after the equals sign or else the next argument, even one that starts
        // with dashes. Taking the next argument moves the loop's index past it, so a branch must
        // call this only once.
        const auto value = [&]() -> std::optional<std::string> {
            if (inline_value) return inline_value;
            if (index + 1 < arguments.size()) return arguments[++index];
            return std::nullopt;
        };
        // Uses the flag after its inline value was cut off, so the message for "--port=x" starts
        // with "--port:" and does not echo the value.
        const auto invalid = [&](std::string_view what) { return Failure(flag + ": expected " + std::string(what)); };

        if (flag == "--help" || flag == "-h") {
            parsed.show_help = true;
        } else if (flag == "--no-backend-auth") {
            options.backend_auth_routes = false;
        } else if (flag == "--unversioned-only") {
            options.versioned_routes = false;
        } else if (flag == "--host") {
            auto host = value();
            if (!host) return invalid("an address");
            // The name is replaced first because is_loopback_host would refuse it.
            options.host = *host == "localhost" ? "127.0.0.1" : *host;
            if (!is_loopback_host(options.host)) {
                return Failure("--host: " + *host + " is not a loopback address (use 127.0.0.1 or ::1)");
            }
        } else if (flag == "--port") {
            // and_then skips the parser when there is no value, so a missing port and a malformed
            // one end in the same message.
            auto port = value().and_then([](const std::string& text) { return parse_number<int>(text, 0, 65535); });
            if (!port) return invalid("a port number from 0 to 65535");
            options.port = *port;
        } else if (flag == "--data-dir") {
            auto folder = value();
            if (!folder || folder->empty()) return invalid("a folder");
            options.data_dir = *folder;
        } else if (flag == "--email") {
            auto email = value();
            if (!email || email->empty()) return invalid("an e-mail address");
            options.email = *email;
        } else if (flag == "--password") {
            auto password = value();
            if (!password || password->empty()) return invalid("a password");
            options.password = *password;
        } else if (flag == "--token-lifetime") {
            auto seconds = value().and_then([](const std::string& text) {
                // The upper bound is ten years of 365 days, 315,360,000 seconds.
                return parse_number<std::int64_t>(text, 1, std::int64_t{10} * 365 * 24 * 3600);
            });
            if (!seconds) return invalid("a number of seconds, at least 1");
            options.token_lifetime_seconds = *seconds;
        } else if (flag == "--fail-uploads") {
            auto failing = value().and_then(
                [](const std::string& text) { return parse_failing_uploads(text); });
            if (!failing) return invalid("COUNT:STATUS, such as 2:503 (status 400 to 599)");
            options.failing_uploads = *failing;
        } else if (flag == "--max-upload-bytes") {
            auto limit = value().and_then([](const std::string& text) {
                return parse_number<std::uint64_t>(text, 0, std::numeric_limits<std::uint64_t>::max());
            });
            if (!limit) return invalid("a number of bytes");
            options.max_upload_bytes = *limit;
        } else if (flag == "--reject-token-once") {
            auto family = value().and_then([](const std::string& text) { return parse_route_family(text); });
            if (!family) return invalid("graphs or uploads");
            options.reject_token_once = *family;
        } else if (flag == "--stall-uploads") {
            // Zero is allowed and means no stall.
            auto seconds = value().and_then([](const std::string& text) { return parse_number<int>(text, 0, 3600); });
            if (!seconds) return invalid("a number of seconds from 0 to 3600");
            options.stall_upload_seconds = *seconds;
        } else if (flag == "--chaos") {
            auto chaos = value().and_then([](const std::string& text) { return parse_chaos(text); });
            if (!chaos) return invalid("SEED or SEED:RATE, such as 7 or 7:0.3 (RATE from 0 to 1)");
            options.chaos = *chaos;
        } else if (flag == "--account") {
            auto account = value().and_then([](const std::string& text) { return parse_account(text); });
            if (!account) return invalid("EMAIL:PASSWORD");
            options.extra_accounts.push_back(*std::move(account));
        } else {
            return Failure("unknown option " + flag + " (try --help)");
        }
    }
    // Reports the first extra account whose address is taken, either by the demo account or by an
    // extra account given earlier.
    if (const auto repeated = repeated_address(options)) {
        return Failure("--account: " + *repeated + " is already an account");
    }
    return parsed;
}

// The defaults quoted here are plain text, not read from Options, so a changed default must be
// changed here as well.
std::string usage_text() {
    return R"(Usage: corvane-devserver [options]

A local Corvane backend for development and tests. It listens on a loopback
address only and prints "listening on http://HOST:PORT" as its first line.

  --host ADDRESS             loopback address to listen on (default 127.0.0.1)
  --port PORT                port; 0 picks a free one (default 8787)
  --data-dir FOLDER          where uploads are stored (default: a new temporary folder)
  --email EMAIL              e-mail of the demo account
  --password PASSWORD        password of the demo account
  --account EMAIL:PASSWORD   one more account, with the same graphs and uploads
                             of its own; may be given more than once
  --token-lifetime SECONDS   lifetime of access tokens (default 3600); the app
                             refreshes when less than 300 s are left, so 310
                             shows a refresh after ten seconds

Switches for the situations the client must handle:
  --no-backend-auth          answer 404 on /api/v1/auth/*, so the client signs in
                             through the auth-service routes under /auth/v1/
  --unversioned-only         answer 404 on /api/v1/graphs and /api/v1/files/upload
  --fail-uploads COUNT:STATUS  answer the first COUNT upload requests with STATUS
  --max-upload-bytes BYTES   answer 413 to files larger than BYTES
  --reject-token-once graphs|uploads
                             answer 401 to the first authorised request on those routes
  --stall-uploads SECONDS    hold every upload response for SECONDS
  --chaos SEED[:RATE]        a RATE share (default 0.2) of the sign-in, graph and
                             upload requests meets a fault drawn from SEED: a slow
                             answer, a 5xx, a connection reset before or after the
                             body is read (a reset upload is never kept), a stall
                             shorter than the client's stall guard, or a refused
                             token. Each request's draw is logged ("chaos" lines);
                             the same SEED draws the same faults for the same
                             requests of each kind in the same order
  --help                     show this text
)";
}

}  // namespace corvane::devserver
