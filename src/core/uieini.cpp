#include "core/uieini.h"

// Texts are UTF-8 throughout: no wide-character conversion is wanted. The
// packaged library holds only the wide-character instances, so the template
// bodies of the narrow one are compiled here.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <charconv>

#include "core/uiecerrojo.h"
#include "core/uiecopia.h"
#include "core/uieformato.h"
#include "core/uieiniescape.h"
#include "core/uienumtexto.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

namespace {

std::string SectionName(const std::string& section) {
    return EscapeIniText(section, TIEIniPlace::Section);
}
std::string KeyName(const std::string& key) {
    return EscapeIniText(key, TIEIniPlace::Key);
}

std::vector<std::string> UnescapedNames(CSimpleIniA::TNamesDepend names) {
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& entry : names)
        out.push_back(UnescapeIniText(entry.pItem));
    return out;
}

std::string CannotWrite(const std::string& fileName) {
    return Format("No se puede escribir el archivo \"%s\".", fileName);
}

}  // namespace

// With multiKey off, a key repeated within a section keeps the last value loaded. multiLine lets a
// value hold line breaks and come back whole after a save.
struct TIEIniFile::Impl {
    // Section and key names compare ASCII letters without case. Multi-line
    // blocks are still read, as earlier versions wrote values with line
    // breaks or edge blanks so; what is written now goes escaped instead.
    CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/true};
};

// One change made through the object, kept so that it can be applied again
// to the file as another process left it. The names are as escaped.
struct TIEIniFile::Change {
    enum Kind { Set, DeleteKey, EraseSection } kind;
    std::string section, key, value;
};

TIEIniFile::TIEIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    Load();
}

// Defined here because unique_ptr needs the complete Impl to delete it. It does not save: changes
// made since the last UpdateFile are lost.
TIEIniFile::~TIEIniFile() = default;

// An existing file that cannot be read raises: overwriting it later with an
// empty set would lose the user's settings.
void TIEIniFile::Load() {
    auto fresh = std::make_unique<Impl>();
    fresh->ini.SetSpaces(false);
    if (FileExists(fileName_)) {
        const std::string text = DecodeText(ReadFileBytes(fileName_), fileName_);
        if (fresh->ini.LoadData(text) < 0)
            throw EIEError(
                Format("No se puede leer el archivo de configuración \"%s\".", fileName_));
    }
    impl_ = std::move(fresh);
}

void TIEIniFile::Apply(const Change& change) {
    CSimpleIniA& ini = impl_->ini;
    switch (change.kind) {
        case Change::Set:
            ini.SetValue(change.section.c_str(), change.key.c_str(), change.value.c_str());
            break;
        case Change::DeleteKey:
            ini.Delete(change.section.c_str(), change.key.c_str(), /*removeEmptySection=*/false);
            break;
        case Change::EraseSection:
            ini.Delete(change.section.c_str(), nullptr);
            break;
    }
}

void TIEIniFile::Record(Change change) {
    Apply(change);
    changes_.push_back(std::move(change));
}

std::string TIEIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
    const char* value =
        impl_->ini.GetValue(SectionName(section).c_str(), KeyName(key).c_str(), nullptr);
    return value ? UnescapeIniText(value) : def;
}

int64_t TIEIniFile::ReadInteger(const std::string& section, const std::string& key,
                                int64_t def) const {
    const std::string text = Trim(ReadString(section, key, ""));
    std::string_view digits = text;
    // from_chars accepts a minus sign but no plus sign, so "+15" is read as "15".
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be one number that fits in 64 bits. "25 MB" stops at the blank, short of
    // the end, and gives def, as does a number out of range.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return def;
    return value;
}

bool TIEIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    const std::string text = Trim(ReadString(section, key, ""));
    // A text of blanks was trimmed to nothing and counts as empty here.
    if (text.empty()) return def;
    return text != "0";
}

void TIEIniFile::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
    Record({Change::Set, SectionName(section), KeyName(key),
            EscapeIniText(value, TIEIniPlace::Value)});
}

void TIEIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
    WriteString(section, key, IntegerText(value));
}

void TIEIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIEIniFile::SectionExists(const std::string& section) const {
    return impl_->ini.GetSection(SectionName(section).c_str()) != nullptr;
}

bool TIEIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return impl_->ini.GetValue(SectionName(section).c_str(), KeyName(key).c_str(), nullptr) !=
           nullptr;
}

void TIEIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Record({Change::DeleteKey, SectionName(section), KeyName(key), std::string()});
}

void TIEIniFile::EraseSection(const std::string& section) {
    Record({Change::EraseSection, SectionName(section), std::string(), std::string()});
}

std::vector<std::string> TIEIniFile::ReadSections() const {
    CSimpleIniA::TNamesDepend names;
    impl_->ini.GetAllSections(names);
    return UnescapedNames(std::move(names));
}

std::vector<std::string> TIEIniFile::ReadSection(const std::string& section) const {
    CSimpleIniA::TNamesDepend keys;
    impl_->ini.GetAllKeys(SectionName(section).c_str(), keys);
    return UnescapedNames(std::move(keys));
}

std::string TIEIniFile::StoredKey(const std::string& section, const std::string& key) const {
    const CSimpleIniA::TKeyVal* keys = impl_->ini.GetSection(SectionName(section).c_str());
    if (!keys) return std::string();
    const std::string name = KeyName(key);
    const auto it = keys->find(CSimpleIniA::Entry(name.c_str()));
    return it == keys->end() ? std::string() : UnescapeIniText(it->first.pItem);
}

void TIEIniFile::UpdateFile() {
    if (locked_) {
        Write();
        return;
    }
    const TIECerrojoArchivo lock(fileName_);
    Load();
    for (const Change& change : changes_)
        Apply(change);
    Write();
}

// Written to a temporary file of its own beside the file and renamed over
// it: a failed write leaves the previous settings whole, and writers never
// share a temporary name.
void TIEIniFile::Write() {
    std::string text;
    if (impl_->ini.Save(text, /*addSignature=*/false) < 0) throw EIEError(CannotWrite(fileName_));
    try {
        TIEArchivoTemporal temporary(fileName_);
        WriteTextFile(temporary.Path(), text, false);
        std::string reason;
        if (!temporary.Commit(reason)) throw EIEError(reason);
    } catch (const EIEError&) {
        throw EIEError(CannotWrite(fileName_));
    }
    changes_.clear();
}

void TIEIniFile::Modify(const std::string& fileName,
                        const std::function<void(TIEIniFile&)>& change) {
    const TIECerrojoArchivo lock(fileName);
    TIEIniFile ini(fileName);
    ini.locked_ = true;
    change(ini);
    if (!ini.changes_.empty()) ini.Write();
}
