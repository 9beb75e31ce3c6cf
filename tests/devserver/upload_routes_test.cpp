/*
 * Posts uploads to a running server and follows each file from the bytes on the wire to the
 * answer, the arrivals listing and the file on disk. The forms are written by hand, so the tests
 * can send framing and file names that a client library would not produce. Refused requests are
 * also checked against the listing, to show that they left nothing behind. The last test calls the
 * file name function directly, for names that are awkward to send in a header.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "running_dev_server.h"
#include "safe_file_name.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Binary mode keeps line endings as they are on every platform, which the byte-for-byte
// comparisons need. A file that cannot be opened reads as empty.
std::string file_contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DevServerUploads, StoresTheBytesAndListsWhatArrived) {
    RunningDevServer server;
    const std::string token = server.access_token();
    auto client = server.client();
    UploadForm form;
    // Bytes that look like the form's own framing must survive untouched.
    form.content = "abc\0\r\n--corvane-test-boundary\r\n\xff"s;

    const auto response = post_upload(client, "/api/v1/files/upload", token, "graph-research", form);
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 201);
    const Json answer = Json::parse(response->body);
    EXPECT_EQ(answer["original_name"], "report.pdf");
    EXPECT_EQ(answer["size_bytes"], form.content.size());
    EXPECT_FALSE(answer["file_id"].get<std::string>().empty());
    EXPECT_TRUE(answer["node_key"].is_string());

    const Json received = server.received_uploads();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["graph"], "graph-research");
    EXPECT_EQ(received[0]["name"], "report.pdf");
    EXPECT_EQ(received[0]["size"], form.content.size());
    EXPECT_EQ(received[0]["content_type"], "application/pdf");
    // Ties the listing to the answer: both have to name the same upload by the same id.
    EXPECT_EQ(received[0]["file_id"], answer["file_id"]);
    const fs::path stored = received[0]["path"].get<std::string>();
    // The graph id becomes a folder below the data folder, and the file keeps its name inside it.
    EXPECT_EQ(stored, server.data_folder() / "graph-research" / "report.pdf");
    EXPECT_EQ(file_contents(stored), form.content);
}

TEST(DevServerUploads, ReportsTheSha256OfTheReceivedBytes) {
    RunningDevServer server;
    const std::string token = server.access_token();
    auto client = server.client();
    UploadForm form;
    form.content = "abc";
    ASSERT_EQ(post_upload(client, "/api/v1/files/upload", token, form)->status, 201);

    const Json received = server.received_uploads();
    ASSERT_EQ(received.size(), 1u);
    // The published SHA-256 test value for "abc", so the check does not depend on a second
    // implementation in the test.
    EXPECT_EQ(received[0]["sha256"], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // No X-Graph-Id: the client reports such uploads under "default".
    EXPECT_EQ(received[0]["graph"], "default");
}

TEST(DevServerUploads, RefusesRequestsTheClientNeverSends) {
    struct Case {
        // Names the case in the trace; it is never sent.
        const char* what;
        std::string body;
        std::string content_type;
        std::string graph_id;
        int status;
    };
    UploadForm wrong_field;
    wrong_field.field_name = "upload";
    const std::string form = multipart_body(UploadForm{});
    const std::string closing = std::string("--") + kBoundary + "--\r\n";
    // A second field after the file: the closing delimiter becomes a plain one.
    const std::string two_parts = form.substr(0, form.size() - closing.size()) + "--" + kBoundary +
                                  "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n" + closing;
    const std::string without_file_name = std::string("--") + kBoundary +
                                          "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nabc\r\n--" +
                                          kBoundary + "--\r\n";
    // The first case differs from the others in a single respect each time, or in its body, and
    // has to succeed. Without it a server that refused everything would pass.
    const Case cases[] = {
        {"well-formed, for contrast", form, multipart_content_type(), "graph-inbox", 201},
        {"part not named file", multipart_body(wrong_field), multipart_content_type(), "graph-inbox", 400},
        {"part without a file name", without_file_name, multipart_content_type(), "graph-inbox", 400},
        {"a second part", two_parts, multipart_content_type(), "graph-inbox", 400},
        {"not a form", R"({"file":"abc"})", "application/json", "graph-inbox", 400},
        {"unknown graph", form, multipart_content_type(), "graph-elsewhere", 400},
        {"graph id in other letter case", form, multipart_content_type(), "Graph-Inbox", 400},
    };
    RunningDevServer server;
    const std::string token = server.access_token();
    auto client = server.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto response =
            client.Post("/api/v1/files/upload", {{"Authorization", "Bearer " + token}, {"X-Graph-Id", c.graph_id}},
                        c.body, c.content_type.c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
    }
    // One server handles all the cases, so the one upload listed is the well-formed one and no
    // refused request left an entry.
    EXPECT_EQ(server.received_uploads().size(), 1u);
}

TEST(DevServerUploads, RefusesRequestsWithoutAValidToken) {
    RunningDevServer server;
    auto client = server.client();
    // A wrong token and an absent header take different paths to the same 401, and neither upload
    // may be listed.
    EXPECT_EQ(post_upload(client, "/api/v1/files/upload", "not-a-token", UploadForm{})->status, 401);
    const auto no_header = client.Post("/api/v1/files/upload", multipart_body(UploadForm{}), multipart_content_type().c_str());
    EXPECT_EQ(no_header->status, 401);
    EXPECT_TRUE(server.received_uploads().empty());
}

TEST(DevServerUploads, UndoesTheClientsEscapesInTheFileName) {
    struct Case {
        const char* on_the_wire;
        const char* name;
    };
    const Case cases[] = {
        {R"(say \"hi\".txt)", R"(say "hi".txt)"},
        {R"(back\\slash.txt)", R"(back\slash.txt)"},
        {"caf\xc3\xa9 \xe2\x9c\x93.pdf", "caf\xc3\xa9 \xe2\x9c\x93.pdf"},
    };
    RunningDevServer server;
    const std::string token = server.access_token();
    auto client = server.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on_the_wire);
        UploadForm form;
        form.filename_parameter = c.on_the_wire;
        const auto response = post_upload(client, "/api/v1/files/upload", token, form);
        ASSERT_TRUE(response);
        ASSERT_EQ(response->status, 201);
        EXPECT_EQ(Json::parse(response->body)["original_name"], c.name);
        // The listing is in order of arrival, so the last entry belongs to the upload just sent.
        EXPECT_EQ(server.received_uploads().back()["name"], c.name);
    }
}

TEST(DevServerUploads, StoresEveryFileInsideItsGraphFolder) {
    struct Case {
        const char* on_the_wire;
        const char* stored_as;
    };
    // The order matters, because the files share one folder. ".." leaves no usable name and
    // becomes "unnamed"; "dir/" has nothing after its slash and would become the same, so it gets
    // " (2)". In the Windows path the doubled backslashes are undone first, and only then is the
    // last component taken.
    const Case cases[] = {
        {"../../escaped.txt", "escaped.txt"},
        {"/etc/passwd", "passwd"},
        {R"(C:\\Users\\me\\notes.txt)", "notes.txt"},
        {"..", "unnamed"},
        {"dir/", "unnamed (2)"},
        {"same.txt", "same.txt"},
        {"same.txt", "same (2).txt"},
    };
    RunningDevServer server;
    const std::string token = server.access_token();
    auto client = server.client();
    const fs::path graph_folder = server.data_folder() / "graph-personal";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on_the_wire);
        UploadForm form;
        form.filename_parameter = c.on_the_wire;
        // The content includes the expected name, so the two uploads of same.txt differ and a
        // mix-up between them shows.
        form.content = std::string("content of ") + c.stored_as;
        ASSERT_EQ(post_upload(client, "/api/v1/files/upload", token, "graph-personal", form)->status, 201);

        const fs::path stored = server.received_uploads().back()["path"].get<std::string>();
        EXPECT_EQ(stored, graph_folder / c.stored_as);
        EXPECT_EQ(file_contents(stored), form.content);
    }
}

TEST(SafeFileName, KeepsOneHarmlessComponentOfBoundedLength) {
    // Each character takes two bytes, so whether a cut at a given byte falls inside a character
    // depends on whether the bytes before it are even or odd in number.
    const std::string long_accented = [] {
        std::string name;
        for (int i = 0; i < 150; ++i) name += "\xc3\xa9";  // 300 bytes of "é"
        return name;
    }();
    struct Case {
        std::string received;
        std::string expected;
    };
    // Control characters, the zero byte and 0x7f included, become one underscore each, and a
    // leading dot is kept if more follows. The limit is 200 bytes without splitting a character:
    // 100 accented ones fill it exactly, while after an "a" the cut at 200 would fall inside one,
    // so 1 + 198 = 199 bytes remain.
    const Case cases[] = {
        {"notes.txt", "notes.txt"},
        {"line\nbreak\r\x7f.txt", "line_break__.txt"},
        {"nul\0byte.txt"s, "nul_byte.txt"},
        {".", "unnamed"},
        {"", "unnamed"},
        {".hidden", ".hidden"},
        {long_accented, long_accented.substr(0, 200)},
        {"a" + long_accented, "a" + long_accented.substr(0, 198)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received.substr(0, 20));
        EXPECT_EQ(devserver::safe_file_name(c.received), c.expected);
    }
}

}  // namespace
}  // namespace corvane::testing
