// What the catalogue tests share: a private profile (preferences and temporary-data folder), files written with
// their folders, a scripted server behind the catalogue's client interface, gzip bundles written with zlib alone,
// and a recording status bar.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_data.h"
#include "engine/catalog/server_comm_interface.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_orbalux_exception.h"
#include "library/io/qm_io_interface.h"
#include "tests/engine/prefs/profile_fixture.h"
#include "tests/support/io_test_support.h"

namespace catalog_test {

// Writes the file, making its folders first.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  io_test::WriteAll(path, bytes);
}

// A gzip bundle of name and contents blocks ("%010d" lengths), written with zlib alone.
inline std::string Bundle(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string bytes;
  for (const auto& [name, contents] : files) {
    for (const std::string* block : {&name, &contents}) {
      char length[11];
      std::snprintf(length, sizeof length, "%010d", static_cast<int>(block->size()));
      bytes += length + *block;
    }
  }
  return bytes;
}

inline void WriteGzip(const std::string& path, const std::string& uncompressed) {
  gzFile out = gzopen(path.c_str(), "wb");
  gzwrite(out, uncompressed.data(), static_cast<unsigned>(uncompressed.size()));
  gzclose(out);
}

// zlib's CRC-32 of the files' bytes in order, as unsigned decimal text.
inline std::string CrcText(const std::vector<std::string>& contents) {
  uLong crc = 0;
  for (const std::string& bytes : contents) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
  }
  return std::to_string(crc);
}

// What one scripted server answers, and what it was asked.
struct ServerScript {
  std::string version = "5.4.7.0-beta";
  // A non-zero code makes the version request fail with it.
  int32_t versionFailure = 0;
  struct State {
    int32_t date = 20240101;
    std::string groups = "G1~G2";
    std::string checksum;
    // The uncompressed bundle the file request sends (gzip-compressed on the way).
    std::string bundle;
  };
  State databases;
  State rates;
  std::string updateFile = "#!update";
  int32_t updateFailure = 0;
  // Where received files are made.
  std::string receiveFolder;
  std::vector<std::string> requests;
  std::vector<std::string> receivedFiles;
};

class FakeServerComm : public ServerCommInterface {
 public:
  explicit FakeServerComm(ServerScript& script) : script_(script) {}

  void SetAddress(const char* address) override {
    address_ = address;
    std::string rest = address_.substr(address_.rfind("obp:", 0) == 0 ? 6 : 0);
    if (address_.rfind("obp://", 0) != 0 && address_.rfind("obp:\\\\", 0) != 0) {
      throw QmOrbaluxException("Unknown Address (Prefix)", "ServerComm", 3);
    }
    const size_t colon = rest.find(':');
    host_ = rest.substr(0, colon);
    port_ = colon == std::string::npos ? 2038 : static_cast<uint16_t>(std::stoi("0" + rest.substr(colon + 1)));
    if (host_.empty()) {
      throw QmOrbaluxException("Address must be supplied", "ServerComm", 3);
    }
  }
  const char* GetAddress() const override { return address_.c_str(); }
  const char* GetHost() const override { return host_.c_str(); }
  uint16_t GetPort() const override { return port_; }
  const char* GetUserName() const override { return user_.c_str(); }
  void SetUserName(const char* user) override { user_ = user; }
  const char* GetPassword() const override { return password_.c_str(); }
  void SetPassword(const char* password) override { password_ = password; }
  bool GetVersionRejected() const override { return rejected_; }
  void SetVersionRejected(bool rejected) override { rejected_ = rejected; }

  void CheckVersion(QmString& version) override {
    Answer("19");
    if (!version.IsEmpty() && version != script_.version.c_str()) {
      QmString text;
      text << "Version " << version << " is not supported by the server " << address_.c_str() << ".";
      version = text;
      throw QmOrbaluxException(version, "ServerComm", 11);
    }
  }
  QmString& GetServerVersion(QmString& version) override {
    Answer("19");
    version = script_.version.c_str();
    return version;
  }
  void GetDatabaseDate(int32_t& date, QmString& groups, QmString& checksum) override {
    State("11", script_.databases, date, groups, checksum);
  }
  void GetRatesDate(int32_t& date, QmString& groups, QmString& checksum) override {
    State("24", script_.rates, date, groups, checksum);
  }
  const char* GetDatabaseFile(ServCommProgressInterface& progress, QmString& fileName) override {
    Answer("14");
    return Receive(progress, script_.databases.bundle, true, fileName);
  }
  const char* GetRatesFile(ServCommProgressInterface& progress, QmString& fileName) override {
    Answer("23");
    return Receive(progress, script_.rates.bundle, true, fileName);
  }
  const char* GetUpdateFile(ServCommProgressInterface& progress, QmString& fileName) override {
    script_.requests.push_back("18");
    if (script_.updateFailure != 0) {
      throw QmOrbaluxException("No update", "ServerComm", script_.updateFailure);
    }
    return Receive(progress, script_.updateFile, false, fileName);
  }

 private:
  void Answer(const char* request) {
    script_.requests.push_back(request);
    if (script_.versionFailure != 0) {
      throw QmOrbaluxException("Connection refused!", "ServerComm", script_.versionFailure);
    }
  }
  void State(const char* request, const ServerScript::State& state, int32_t& date, QmString& groups,
             QmString& checksum) {
    Answer(request);
    if (state.date < 1) {
      throw QmOrbaluxException("Invalid DBFF Date", "ServerComm", 7);
    }
    date = state.date;
    groups = state.groups.c_str();
    checksum = state.checksum.c_str();
  }
  // Makes the file in pieces of 1000 bytes, counting them as the real transfer does; a cancelled transfer
  // deletes its partial file. A file of no bytes leaves the name as it was.
  const char* Receive(ServCommProgressInterface& progress, const std::string& bytes, bool gzip, QmString& name) {
    if (bytes.empty() && !gzip) {
      return name;
    }
    QmString received;
    QmIOInterface::GetTempFileName(received, script_.receiveFolder.c_str(), "rcv");
    script_.receivedFiles.push_back(received.GetCString());
    if (gzip) {
      WriteGzip(received.GetCString(), bytes);
    } else {
      io_test::WriteAll(received.GetCString(), bytes);
    }
    const std::string sent = io_test::ReadAll(received.GetCString());
    progress.SetStatusText(progress.GetText(), static_cast<int32_t>(sent.size()));
    try {
      for (size_t done = 0; done < sent.size(); done += 1000) {
        progress.AddBytes(static_cast<int32_t>(std::min<size_t>(1000, sent.size() - done)));
      }
    } catch (...) {
      std::remove(received.GetCString());
      throw;
    }
    name = received;
    return name;
  }

  ServerScript& script_;
  std::string address_;
  std::string host_;
  uint16_t port_ = 0;
  std::string user_;
  std::string password_;
  bool rejected_ = false;
};

// Records what the catalogue does to the status bar.
class RecordingStatusBar : public TStatusBarGadgets {
 public:
  bool HasGadget(int32_t id) override { return gadgets.count(id) != 0; }
  void InsertBitmapGadget(int32_t id, int32_t bitmap, int32_t imageCount, int32_t startImage) override {
    gadgets[id] = startImage;
    log.push_back("insert " + std::to_string(id) + " " + std::to_string(bitmap) + " " + std::to_string(imageCount) +
                  " " + std::to_string(startImage));
  }
  void SelectGadgetImage(int32_t id, int32_t image) override {
    gadgets[id] = image;
    log.push_back("select " + std::to_string(id) + " " + std::to_string(image));
  }
  void RemoveGadget(int32_t id) override {
    gadgets.erase(id);
    log.push_back("remove " + std::to_string(id));
  }
  void Layout() override { log.push_back("layout"); }

  std::map<int32_t, int32_t> gadgets;
  std::vector<std::string> log;
};

// A private profile whose temporary-data folder is a folder of the test, a catalogue of the program version
// "5.4.7.0-beta" with a headless user interface, and scripted servers by address.
class CatalogFixture : public prefs_test::ProfileFixture {
 protected:
  CatalogFixture() {
    std::filesystem::create_directories(Temp());
    TPreferences().SetDataTemp(Temp().c_str());
    catalogue_.SetProgramVersion("5.4.7.0-beta");
    catalogue_.SetUserInterface(&ui_);
    catalogue_.SetStatusBar(&statusBar_);
    catalogue_.SetServerCommFactory([this](TObDataLocation* location) -> std::unique_ptr<ServerCommInterface> {
      ServerScript& script = servers_[location->GetPath().GetCString()];
      script.receiveFolder = Temp();
      return std::make_unique<FakeServerComm>(script);
    });
  }

  std::string Temp() const { return dir_.Path("temp") + "/"; }
  std::string Data(const std::string& name = "") const { return dir_.Path("data") + "/" + name; }
  std::string CacheFolder(const std::string& user, const std::string& host, int port) const {
    return Temp() + "cache/" + user + "~" + host + "~" + std::to_string(port) + "/";
  }
  // The login dialog as a user who signs on as ann with a password.
  void ScriptLogin(const char* user = "ann") {
    ui_.login = [user](TObDataLocation& location) {
      location.GetServerComm()->SetUserName(user);
      location.GetServerComm()->SetPassword("secret");
      location.SetLogon(true);
      return true;
    };
  }

  THeadlessCatalogUI ui_;
  RecordingStatusBar statusBar_;
  std::map<std::string, ServerScript> servers_;
  TObData catalogue_;
};

}  // namespace catalog_test
