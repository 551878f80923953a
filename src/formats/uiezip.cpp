/*
 * Reads and builds ZIP packages in memory on top of libzip. The reader indexes the members once,
 * when it opens the archive, under normalized names; lookups go through that index, and a member's
 * declared size is checked against a cap before anything is inflated, then enforced while reading.
 * The writer works the other way round: adding a member only registers a source, and libzip pulls
 * the bytes while Close runs, so the texts and stream states must live in the writer until then.
 * Dropping a writer without Close discards the archive.
 */
#include "formats/uiezip.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"
#include "formats/uiecomun.h"

namespace {

// A member may inflate to this many times the size of the whole archive, and
// never beyond kMaxMemberBytes; small archives get at least kMinMemberBytes.
// Real packages stay far below the ratio; a decompression bomb does not.
constexpr uint64_t kMaxInflateRatio = 200;
constexpr uint64_t kMinMemberBytes = uint64_t(1) << 20;
constexpr uint64_t kMaxMemberBytes = uint64_t(2) << 30;

// The default text may point into a zip_error_t; returning a std::string copies it before that
// error is released.
std::string ErrorText(int code, const char* libraryText) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return "no es un archivo ZIP";
        case ZIP_ER_INCONS:
            return "el ZIP está dañado: su directorio no es coherente";
        case ZIP_ER_EOF:
            return "el ZIP está truncado";
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
            return "no se pudo leer el archivo";
        case ZIP_ER_OPEN:
            return "no se pudo abrir el archivo";
        case ZIP_ER_MEMORY:
            return "memoria insuficiente";
        case ZIP_ER_CRC:
            return "un miembro del ZIP está dañado (CRC incorrecto)";
        case ZIP_ER_ZLIB:
            return "los datos comprimidos de un miembro están dañados";
        case ZIP_ER_COMPNOTSUPP:
            return "un miembro usa un método de compresión no admitido";
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return "el ZIP está cifrado";
        default:
            return libraryText;
    }
}

// For a failed zip_open, which leaves a code but no archive to ask. The text is copied before
// zip_error_fini, which frees what zip_error_strerror built.
std::string CodeText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = ErrorText(code, zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The error lives inside the archive, so this must run before zip_discard.
std::string ArchiveErrorText(zip_t* archive) {
    zip_error_t* error = zip_get_error(archive);
    // A failed write or rename of the file itself: say why in Spanish (a
    // full disk, a permission) rather than in the library's English.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return FileErrorReason(zip_error_code_system(error));
    return ErrorText(zip_error_code_zip(error), zip_error_strerror(error));
}

// Read errors belong to the open member, not to the archive; ask for them before zip_fclose.
std::string FileErrorText(zip_file_t* file) {
    zip_error_t* error = zip_file_get_error(file);
    return ErrorText(zip_error_code_zip(error), zip_error_strerror(error));
}

// Reads exactly size bytes of an open member, then checks that nothing
// follows: libzip verifies the CRC when the end of the member is reached.
std::string ReadOpenMember(zip_file_t* file, uint64_t size, std::string_view name) {
    // OpenMember has already held size to the cap, which bounds this allocation.
    std::string data(size, '\0');
    uint64_t done = 0;
    while (done < size) {
        // One call may give fewer bytes than asked, hence the loop; zero before size is reached
        // means the data ended early.
        zip_int64_t n = zip_fread(file, data.data() + done, size - done);
        if (n < 0) throw EIEError(FileErrorText(file));
        if (n == 0) throw EIEError(Format("el miembro %s está truncado", name));
        done += uint64_t(n);
    }
    // Made even for an empty member, where the loop above does not run. Zero is the expected
    // answer; a CRC mismatch arrives as a negative count.
    char extra;
    zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0) throw EIEError(FileErrorText(file));
    if (n > 0) throw EIEError(Format("el miembro %s contiene más datos de los declarados", name));
    return data;
}

}  // namespace

// ---- TIEZipReader ----

std::string TIEZipReader::NormalizeName(std::string_view name) {
    // Worked example: "A\./b/../C.XML" pushes "a", skips ".", pushes "b", drops it at ".." and
    // ends as "a/c.xml".
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() -> bool {
        if (part == "..") {
            // With no part left to drop, the name climbs above the root and the whole of it is
            // given up as an empty key, as for "../x".
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            if (!flush()) return {};
        } else {
            // Only A to Z are folded; other bytes, such as those of accented UTF-8 letters, stay
            // as they are.
            part += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        }
    }
    // The last part has no separator after it. When the name ends in one, the part is empty and
    // adds nothing: "Docs/" becomes "docs".
    if (!flush()) return {};
    std::string key;
    for (const std::string& p : parts) {
        if (!key.empty()) key += '/';
        key += p;
    }
    return key;
}

TIEZipReader::TIEZipReader(const std::string& fileName) {
    int code = 0;
    archive_ = zip_open(fileName.c_str(), ZIP_RDONLY, &code);
    if (!archive_) throw EIEError(CodeText(code));
    std::error_code ec;
    const uint64_t archiveSize = std::filesystem::file_size(fileName, ec);
    // A 1,000-byte archive would allow 200,000 bytes and is raised to 1 MiB; a 1 MiB archive
    // allows 200 MiB; from about 10.7 million bytes on, the 2 GiB ceiling applies. If the file
    // size cannot be read, the floor is used.
    maxMemberSize_ =
        std::clamp(ec ? 0 : archiveSize * kMaxInflateRatio, kMinMemberBytes, kMaxMemberBytes);
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, uint64_t(i), 0);
        if (!name) continue;
        std::string key = NormalizeName(name);
        // Later members replace earlier ones of the same name, as they would
        // when extracted into one folder.
        if (!key.empty()) index_[std::move(key)] = uint64_t(i);
    }
}

TIEZipReader::~TIEZipReader() {
    if (archive_) zip_discard(archive_);
}

bool TIEZipReader::Has(std::string_view name) const {
    // A name that normalizes to an empty key is never found, because the constructor stores no
    // empty key.
    return index_.count(NormalizeName(name)) > 0;
}

// Null means only that the name is absent; every other failure throws. The caller owns the
// returned handle and must close it with zip_fclose. size is set only when a handle is returned.
zip_file_t* TIEZipReader::OpenMember(std::string_view name, uint64_t& size) const {
    auto it = index_.find(NormalizeName(name));
    if (it == index_.end()) return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, it->second, 0, &st) != 0)
        throw EIEError(ArchiveErrorText(archive_));
    // Without a declared size neither the cap nor the later checks for missing and surplus bytes
    // would have anything to compare with.
    if (!(st.valid & ZIP_STAT_SIZE))
        throw EIEError(Format("el miembro %s no declara su tamaño", name));
    if (st.size > maxMemberSize_)
        throw EIEError(Format(
            "el miembro %s se descomprime en %d bytes, demasiados para un archivo de este tamaño",
            name, int64_t(std::min<uint64_t>(st.size, INT64_MAX))));
    zip_file_t* file = zip_fopen_index(archive_, it->second, 0);
    if (!file) throw EIEError(ArchiveErrorText(archive_));
    size = st.size;
    return file;
}

std::optional<std::string> TIEZipReader::Read(std::string_view name) const {
    uint64_t size = 0;
    zip_file_t* file = OpenMember(name, size);
    if (!file) return std::nullopt;
    // The handle is a plain C pointer, so it has to be closed on both the normal and the throwing
    // path.
    try {
        std::string data = ReadOpenMember(file, size, name);
        zip_fclose(file);
        return data;
    } catch (...) {
        zip_fclose(file);
        throw;
    }
}

bool TIEZipReader::ReadChunks(std::string_view name, const TIEChunkSink& onChunk) const {
    uint64_t size = 0;
    zip_file_t* file = OpenMember(name, size);
    if (!file) return false;
    try {
        // Announces the size before any data; the sink's answer to this call is ignored.
        onChunk(std::string_view(), size);
        // At most 64 KiB. The extra byte keeps the buffer non-empty for an empty member and leaves
        // room for a surplus byte to show: a 10-byte member gets an 11-byte buffer.
        std::string chunk(std::min<uint64_t>(size + 1, uint64_t(1) << 16), '\0');
        uint64_t done = 0;
        bool more = true;
        while (more) {
            const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
            if (n < 0) throw EIEError(FileErrorText(file));
            done += uint64_t(n);
            // Tested before the piece is handed on, so the sink never receives bytes beyond the
            // announced size.
            if (done > size)
                throw EIEError(Format("el miembro %s contiene más datos de los declarados", name));
            if (n == 0) {
                if (done < size) throw EIEError(Format("el miembro %s está truncado", name));
                break;
            }
            // A sink that stops here also skips the truncation and CRC checks, which need the end
            // of the member; the result is still true.
            more = onChunk(std::string_view(chunk.data(), size_t(n)), size);
        }
        zip_fclose(file);
        return true;
    } catch (...) {
        zip_fclose(file);
        throw;
    }
}

// ---- TIEZipWriter ----

struct TIEZipWriter::TIEStreamState {
    TIEChunkSource source;
    std::string chunk;
    // Bytes of chunk already handed to libzip; the rest waits for the next read.
    size_t position = 0;
    bool opened = false;
    bool finished = false;
    // What the chunk source threw, kept for Close to raise again.
    std::exception_ptr failure;
    zip_error_t error;
};

namespace {

// Fills out across chunk borders and returns less than length only when the source is done. With
// chunks of 5 and 3 bytes and a length of 6, the first call copies 5 + 1, the next returns 2 and
// the one after returns 0, which ends the member.
zip_int64_t CopyChunks(TIEZipWriter::TIEStreamState& s, char* out, uint64_t length) {
    uint64_t copied = 0;
    while (copied < length) {
        if (s.position == s.chunk.size()) {
            if (s.finished) break;
            s.chunk.clear();
            s.position = 0;
            // The call that returns false may still have filled chunk, so finished is looked at
            // only once that last piece is used up. An empty piece with true just asks the source
            // again.
            if (!s.source(s.chunk)) s.finished = true;
            continue;
        }
        const uint64_t n = std::min<uint64_t>(length - copied, s.chunk.size() - s.position);
        std::memcpy(out + copied, s.chunk.data() + s.position, n);
        copied += n;
        s.position += n;
    }
    return zip_int64_t(copied);
}

// libzip pulls the member through this callback while it writes the archive.
// Exceptions must not cross the C library: they are kept and raised again
// once zip_close has returned.
zip_int64_t StreamCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto& s = *static_cast<TIEZipWriter::TIEStreamState*>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // A chunk source runs once: reading it again would give a
            // different member, so a second pass is refused.
            if (s.opened) {
                zip_error_set(&s.error, ZIP_ER_INTERNAL, 0);
                return -1;
            }
            s.opened = true;
            return 0;
        case ZIP_SOURCE_READ:
            try {
                return CopyChunks(s, static_cast<char*>(data), length);
            } catch (...) {
                s.failure = std::current_exception();
                zip_error_set(&s.error, ZIP_ER_INTERNAL, 0);
                return -1;
            }
        case ZIP_SOURCE_CLOSE:
        // Nothing to release: the state belongs to streams_ in the writer.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // Only the time is marked valid; the size is unknown until the source has run.
            st->mtime = StampTime();
            st->valid |= ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s.error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

TIEZipWriter::TIEZipWriter(const std::string& fileName) : fileName_(fileName) {
    int code = 0;
    // ZIP_TRUNCATE ignores what an existing file holds, so the new archive starts without members.
    archive_ = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive_) Fail(CodeText(code));
}

TIEZipWriter::~TIEZipWriter() {
    // Discarding comes first because freeing the sources calls StreamCallback with these states.
    if (archive_) zip_discard(archive_);
    for (auto& s : streams_)
        zip_error_fini(&s->error);
}

// Always throws; callers rely on not continuing after it.
void TIEZipWriter::Fail(const std::string& reason) const {
    throw EIEError(Format("No se pudo escribir el archivo \"%s\" (%s).", fileName_, reason));
}

void TIEZipWriter::AddSource(const std::string& name, void* source) {
    auto* src = static_cast<zip_source_t*>(source);
    // A name added twice replaces the earlier member. On success the archive owns the source; on
    // failure it is still ours, hence the zip_source_free below.
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), src, ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(src);
        Fail(ArchiveErrorText(archive_));
    }
    if (zip_file_set_mtime(archive_, uint64_t(index), StampTime(), 0) != 0)
        Fail(ArchiveErrorText(archive_));
    // Level 3: a sixth of the time of the library default (9) for 12% more bytes.
    if (zip_set_file_compression(archive_, uint64_t(index), ZIP_CM_DEFLATE, 3) != 0)
        Fail(ArchiveErrorText(archive_));
}

void TIEZipWriter::AddText(const std::string& name, std::string text) {
    // libzip neither copies nor frees this buffer (last argument 0). Each text has its own heap
    // object so that its address holds when the vector grows, even for short strings stored inside
    // the object.
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    const std::string& kept = *texts_.back();
    zip_source_t* src = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!src) Fail(ArchiveErrorText(archive_));
    AddSource(name, src);
}

// The source does not run here but inside Close, so whatever it refers to must live until then.
void TIEZipWriter::AddStream(const std::string& name, TIEChunkSource source) {
    auto state = std::make_unique<TIEStreamState>();
    state->source = std::move(source);
    zip_error_init(&state->error);
    streams_.push_back(std::move(state));
    zip_source_t* src = zip_source_function(archive_, StreamCallback, streams_.back().get());
    if (!src) Fail(ArchiveErrorText(archive_));
    AddSource(name, src);
}

void TIEZipWriter::Close() {
    if (zip_close(archive_) == 0) {
        archive_ = nullptr;
        return;
    }
    // zip_close leaves the archive open when it fails: take its reason first, then discard it.
    const std::string reason = ArchiveErrorText(archive_);
    zip_discard(archive_);
    archive_ = nullptr;
    // An exception from a chunk source comes before libzip's reason, which would only report an
    // internal error.
    for (auto& s : streams_)
        if (s->failure) std::rethrow_exception(s->failure);
    Fail(reason);
}
