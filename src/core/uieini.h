// INI settings file over SimpleIni: sections and keys compared without case,
// written as key=value without blanks, Booleans as 1/0. Names and values the
// file could not carry as they are go escaped (core/uieiniescape.h) and read
// back as written. Several processes (the window, korvane-cli) write the same
// file: every write goes through the file's lock (core/uiecerrojo.h).
#pragma once

#include <cstdint>
#include <functional>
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
    // The key as the file spells it (the comparison ignores ASCII case), or
    // empty when the section has no such key.
    std::string StoredKey(const std::string& section, const std::string& key) const;

    // Writes the file (UTF-8, no BOM) under its lock: the file is read again,
    // the changes made through this object since it was read (or last
    // written) are applied to what it holds now, and the result replaces it
    // through a temporary file of its own. So what other processes wrote in
    // the meantime stays. EIEError when it cannot be written.
    void UpdateFile();

    // Runs change on the file as it is once its lock is taken and writes the
    // result before letting go of the lock, so that what change decides on
    // (a name is not taken yet) still holds when its write lands. Nothing is
    // written when change changes nothing. change writes through the object
    // it is given only: another one's UpdateFile would wait for this lock.
    static void Modify(const std::string& fileName, const std::function<void(TIEIniFile&)>& change);

private:
    struct Impl;
    struct Change;
    void Load();
    void Apply(const Change& change);
    void Record(Change change);
    void Write();

    std::string fileName_;
    std::unique_ptr<Impl> impl_;
    std::vector<Change> changes_;  // since the file was last read
    bool locked_ = false;          // inside Modify: the lock is held already
};
