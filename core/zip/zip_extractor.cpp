/*
 * Reads an archive's central directory, then writes each usable entry into a new output folder, or
 * only lists the names that would be written. Both paths start by opening the archive and judge
 * entries by the same name rules, so the listing and the unpacking agree on what is skipped.
 * During unpacking one Extraction serves all records, because the byte limit applies to the
 * archive's total. The first failing entry ends the run with its error.
 */
#include "zip/zip_extractor.h"

#include <optional>

#include "errors/conversions.h"
#include "log/log.h"
#include "zip/archive_file.h"
#include "zip/central_directory.h"
#include "zip/entry_name.h"
#include "zip/entry_opener.h"
#include "zip/output_folder.h"

namespace corvane::zip {
namespace {

// Whole gigabytes are printed as GB, anything else as megabytes rounded up, so a small limit
// doesn't read as 0 MB: 8 << 30 gives "8 GB", 1.5 GB gives "1536 MB" and a single byte gives "1
// MB".
std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1 << 20;
    constexpr std::uint64_t kGigabyte = 1 << 30;
    if (bytes % kGigabyte == 0) return std::to_string(bytes / kGigabyte) + " GB";
    return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB";
}

// Carries the running byte count from entry to entry of one archive. It holds a view and
// references, so the path text, archive, output folder and limits must outlive it, as they do in
// extract_zip.
class Extraction {
public:
    Extraction(std::string_view archive_path, const ArchiveFile& archive, const OutputFolder& output,
               const ExtractLimits& limits)
        : archive_path_(archive_path), archive_(archive), output_(output), limits_(limits) {}

    // The written file's path, or nothing when the entry is skipped.
    Result<std::optional<std::string>> extract(const EntryRecord& record);

    bool exceeded_limit() const { return exceeded_limit_; }

private:
    Result<UniqueFd> create_target(std::string_view enclosed) const;
    Result<void> copy(EntryData& data, int fd);

    std::string_view archive_path_;
    const ArchiveFile& archive_;
    const OutputFolder& output_;
    const ExtractLimits& limits_;
    std::uint64_t written_ = 0;
    bool exceeded_limit_ = false;
};

// The entry is opened before its name is judged, so one that can't be opened ends the run even if
// its name would have been skipped.
Result<std::optional<std::string>> Extraction::extract(const EntryRecord& record) {
    auto data = open_entry(archive_, record);
    if (!data) return std::unexpected(AppError::file("Couldn't read ZIP entry: " + data.error(), std::string(archive_path_)));

    const std::string name = decoded_name(record);
    switch (entry_use(name)) {
        case EntryUse::Written: break;
        case EntryUse::UnsafePath: log::warn("zip_entry_skipped_unsafe_path", {{"entry", name}}); return std::nullopt;
        case EntryUse::Folder: return std::nullopt;
        case EntryUse::SupportFile: log::info("zip_entry_skipped_support_file", {{"entry", name}}); return std::nullopt;
    }
    // Dereferencing without a check relies on entry_use answering Written only for names that have
    // an enclosed form.
    const std::string_view enclosed = *enclosed_name(name);

    auto target = create_target(enclosed);
    if (!target) return std::unexpected(target.error());
    if (auto copied = copy(**data, target->get()); !copied) return std::unexpected(copied.error());
    return output_.path + "/" + std::string(enclosed);
}

// Walks the name's folders one handle at a time, so no symbolic link is ever
// followed; ".." steps back to a handle already held, and an enclosed name
// never steps back past the output folder.
Result<UniqueFd> Extraction::create_target(std::string_view enclosed) const {
    // Holds the open folders from below the output folder down to the current one; empty means the
    // output folder itself. For "a/../b/c.txt", a is opened and dropped again, b is opened, and
    // c.txt is created in b.
    std::vector<Directory> folders;
    const auto current = [&]() -> const Directory& { return folders.empty() ? output_.directory : folders.back(); };
    std::size_t start = 0;
    for (std::size_t end; (end = enclosed.find('/', start)) != std::string_view::npos; start = end + 1) {
        const std::string_view component = enclosed.substr(start, end - start);
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!folders.empty()) folders.pop_back();
            continue;
        }
        auto folder = current().open_or_create_folder(component);
        if (!folder) return std::unexpected(from_io_error(folder.error()));
        folders.push_back(std::move(*folder));
    }
    // start is now just past the last slash, so the rest is the file name; without a slash it is
    // the whole name.
    auto file = current().create_file(enclosed.substr(start));
    if (!file) return std::unexpected(from_io_error(file.error()));
    return std::move(*file);
}

Result<void> Extraction::copy(EntryData& data, int fd) {
    while (true) {
        auto chunk = data.next_chunk();
        if (!chunk) return std::unexpected(from_io_error(chunk.error()));
        if (chunk->empty()) return {};
        // Checked before writing, so no chunk that crosses the limit reaches the disk. written_
        // never passes max_total_bytes, so the subtraction can't wrap: with a limit of 100 and 90
        // written, a chunk of 10 still fits and one of 11 fails.
        if (chunk->size() > limits_.max_total_bytes - written_) {
            exceeded_limit_ = true;
            return std::unexpected(AppError::file(
                "This archive unpacks to more than " + size_text(limits_.max_total_bytes) + ", so it wasn't unpacked.",
                std::string(archive_path_)));
        }
        written_ += chunk->size();
        if (auto done = write_all(fd, chunk->data(), chunk->size()); !done) return std::unexpected(from_io_error(done.error()));
    }
}

// Keeps the archive open beside its records, since extraction reads the entries' data through the
// same ArchiveFile.
struct OpenedArchive {
    ArchiveFile file;
    std::vector<EntryRecord> records;
};

Result<OpenedArchive> open_archive(const LocalPath& archive_path) {
    const std::string& path = archive_path.text();
    auto archive = ArchiveFile::open(archive_path);
    if (!archive && archive.error() == ArchiveFile::kNotARegularFile) {
        return std::unexpected(AppError::file("Couldn't open ZIP file: not a regular file", path));
    }
    if (!archive) return std::unexpected(from_io_error(archive.error()));
    auto records = read_central_directory(*archive);
    if (!records) return std::unexpected(AppError::file("Couldn't open ZIP file: " + records.error(), path));
    return OpenedArchive{*std::move(archive), *std::move(records)};
}

}  // namespace

Result<std::vector<std::string>> unpacked_entry_names(const LocalPath& archive_path) {
    const auto archive = open_archive(archive_path);
    if (!archive) return std::unexpected(archive.error());
    std::vector<std::string> names;
    for (const EntryRecord& record : archive->records) {
        const std::string name = decoded_name(record);
        if (entry_use(name) == EntryUse::Written) names.emplace_back(*enclosed_name(name));
    }
    return names;
}

Result<std::vector<std::string>> extract_zip(const LocalPath& archive_path, const ExtractLimits& limits) {
    const std::string& path = archive_path.text();
    const auto opened = open_archive(archive_path);
    if (!opened) return std::unexpected(opened.error());
    const auto output = create_output_folder(path);
    if (!output) return std::unexpected(from_io_error(output.error()));

    Extraction extraction(path, opened->file, *output, limits);
    std::vector<std::string> written;
    for (const EntryRecord& record : opened->records) {
        auto target = extraction.extract(record);
        if (!target) {
            // The message says the archive wasn't unpacked, and on many
            // systems the temporary folder lives in memory: leave nothing.
            if (extraction.exceeded_limit()) discard_output_folder(*output);
            return std::unexpected(target.error());
        }
        // A success without a path is a skipped entry, which leaves no trace in the result.
        if (*target) written.push_back(std::move(**target));
    }
    log::info("zip_extracted", {{"archive", path}, {"count", written.size()}, {"output", output->path}});
    return written;
}

}  // namespace corvane::zip
