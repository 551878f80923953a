#include "core/uieini.h"

// Texts are UTF-8 throughout: no wide-character conversion is wanted. The
// packaged library holds only the wide-character instances, so the template
// bodies of the narrow one are compiled here.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "core/uieformato.h"
#include "core/uienumtexto.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

struct TIEIniFile::Impl {
    // Section and key names compare ASCII letters without case.
    CSimpleIniA ini{/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/true};
};

TIEIniFile::TIEIniFile(std::string fileName)
    : fileName_(std::move(fileName)), impl_(std::make_unique<Impl>()) {
    impl_->ini.SetSpaces(false);
    if (!FileExists(fileName_)) return;
    // An existing file that cannot be read raises: overwriting it later with
    // an empty set would lose the user's settings.
    const std::string text = DecodeText(ReadFileBytes(fileName_), fileName_);
    if (impl_->ini.LoadData(text) < 0)
        throw EIEError(Format("No se puede leer el archivo de configuración \"%s\".", fileName_));
}

TIEIniFile::~TIEIniFile() = default;

std::string TIEIniFile::ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) const {
    const char* value = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
    return value ? std::string(value) : def;
}

int64_t TIEIniFile::ReadInteger(const std::string& section, const std::string& key,
                                int64_t def) const {
    const std::string text = Trim(ReadString(section, key, ""));
    std::string_view digits = text;
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return def;
    return value;
}

bool TIEIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    const std::string text = Trim(ReadString(section, key, ""));
    if (text.empty()) return def;
    return text != "0";
}

void TIEIniFile::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
    impl_->ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void TIEIniFile::WriteInteger(const std::string& section, const std::string& key, int64_t value) {
    WriteString(section, key, IntegerText(value));
}

void TIEIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool TIEIniFile::SectionExists(const std::string& section) const {
    return impl_->ini.GetSection(section.c_str()) != nullptr;
}

bool TIEIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

void TIEIniFile::DeleteKey(const std::string& section, const std::string& key) {
    impl_->ini.Delete(section.c_str(), key.c_str(), /*removeEmptySection=*/false);
}

void TIEIniFile::EraseSection(const std::string& section) {
    impl_->ini.Delete(section.c_str(), nullptr);
}

std::vector<std::string> TIEIniFile::ReadSections() const {
    CSimpleIniA::TNamesDepend names;
    impl_->ini.GetAllSections(names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& entry : names)
        out.emplace_back(entry.pItem);
    return out;
}

std::vector<std::string> TIEIniFile::ReadSection(const std::string& section) const {
    CSimpleIniA::TNamesDepend keys;
    impl_->ini.GetAllKeys(section.c_str(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& entry : keys)
        out.emplace_back(entry.pItem);
    return out;
}

void TIEIniFile::UpdateFile() {
    std::string text;
    if (impl_->ini.Save(text, /*addSignature=*/false) < 0)
        throw EIEError(Format("No se puede escribir el archivo \"%s\".", fileName_));
    // Written beside the file and renamed over it, so that a failed write
    // leaves the previous settings whole.
    const std::string temporary = fileName_ + ".tmp";
    try {
        WriteTextFile(temporary, text, false);
    } catch (const EIEError&) {
        std::remove(temporary.c_str());
        throw EIEError(Format("No se puede escribir el archivo \"%s\".", fileName_));
    }
    std::error_code ec;
    std::filesystem::rename(temporary, fileName_, ec);
    if (ec) {
        std::remove(temporary.c_str());
        throw EIEError(Format("No se puede escribir el archivo \"%s\".", fileName_));
    }
}
