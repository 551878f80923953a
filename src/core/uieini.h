// INI settings file over SimpleIni: sections and keys compared without case,
// written as key=value without blanks, Booleans as 1/0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TIEIniFile {
public:
    // Reads the file when it exists; a missing file is an empty settings set.
    explicit TIEIniFile(std::string fileName);
    ~TIEIniFile();
    TIEIniFile(const TIEIniFile&) = delete;
    TIEIniFile& operator=(const TIEIniFile&) = delete;

    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    int64_t ReadInteger(const std::string& section, const std::string& key, int64_t def) const;
    // "0" is false, any other value true; a missing or empty value gives def.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int64_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // the keys

    // Writes the file (UTF-8, no BOM); EIEError when it cannot be written.
    void UpdateFile();

private:
    struct Impl;
    std::string fileName_;
    std::unique_ptr<Impl> impl_;
};
