// What the data locations ask of the server client: the client of one server with the requests a location sends,
// and the progress adapter through which a file transfer reports. The server client implements both; the catalogue
// makes a location's client through a factory that the program installs at start-up (tests install scripted ones).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/core/qm_string.h"

class TObDataLocation;

// The progress of one transfer, shown in a progress dialog. SetStatusText names the operation (cut to its first 99
// characters) and its byte total, and zeroes the byte count; AddBytes counts bytes and shows the percentage
// (TransferPercent) whenever it rose by 5 or more since it was last shown; SetProgress shows a non-empty text (with
// the byte total unchanged) and both percentages. A display after the user pressed Cancel raises
// QmOperationCanceled ("Operation Cancelled").
class ServCommProgressInterface {
 public:
  virtual ~ServCommProgressInterface() = default;

  virtual const char* GetText() const = 0;
  virtual void SetStatusText(const char* text, int32_t byteTotal) = 0;
  virtual void SetProgress(const char* text, int32_t current, int32_t overall) = 0;
  virtual void AddBytes(int32_t count) = 0;
};

// A transfer that shows nothing and is never cancelled.
class ServCommNullProgress : public ServCommProgressInterface {
 public:
  const char* GetText() const override { return ""; }
  void SetStatusText(const char*, int32_t) override {}
  void SetProgress(const char*, int32_t, int32_t) override {}
  void AddBytes(int32_t) override {}
};

// The percentage of a transfer: done x 100 / total truncated, held to 0 to 100. An unknown total (0 or less, as a
// gzip trailer may give) shows 0.
int16_t TransferPercent(int64_t done, int32_t total) noexcept;

// The client of one server. Every request opens its own connection and raises QmOrbaluxException for the server's
// and the socket's failures.
class ServerCommInterface {
 public:
  virtual ~ServerCommInterface() = default;

  // Parses an address "obp://" host [":" port] (or with back-slashes), port 2038 when none is given; raises for
  // anything else.
  virtual void SetAddress(const char* address) = 0;
  virtual const char* GetAddress() const = 0;
  virtual const char* GetHost() const = 0;
  virtual uint16_t GetPort() const = 0;
  virtual const char* GetUserName() const = 0;
  virtual void SetUserName(const char* userName) = 0;
  virtual const char* GetPassword() const = 0;
  virtual void SetPassword(const char* password) = 0;
  // Both the user name and the password are set.
  bool HasLogin() const;
  // Set when the server refused the program's version.
  virtual bool GetVersionRejected() const = 0;
  virtual void SetVersionRejected(bool rejected) = 0;

  // Request 19: when the server's version differs from a non-empty version text, the text becomes "Version " + it
  // + " is not supported by the server " + the address + "." and that is raised with code 11.
  virtual void CheckVersion(QmString& version) = 0;
  // Request 19: the server's version text.
  virtual QmString& GetServerVersion(QmString& version) = 0;
  // Requests 11 (databases) and 24 (referent rates), logged in: the state of the server's files as a date (a date
  // below 1 raises code 7 "Invalid DBFF Date"), a group text and a checksum text.
  virtual void GetDatabaseDate(int32_t& date, QmString& groups, QmString& checksum) = 0;
  virtual void GetRatesDate(int32_t& date, QmString& groups, QmString& checksum) = 0;
  // Requests 14, 23 (logged in) and 18 (not): receive the database bundle, the referent-rate bundle or the
  // program's update file into a new temporary file, reporting to progress; fileName receives its name, which is
  // also returned. A file of no bytes (a server without an update file sends one) leaves fileName as it was.
  virtual const char* GetDatabaseFile(ServCommProgressInterface& progress, QmString& fileName) = 0;
  virtual const char* GetRatesFile(ServCommProgressInterface& progress, QmString& fileName) = 0;
  virtual const char* GetUpdateFile(ServCommProgressInterface& progress, QmString& fileName) = 0;
};

// Makes the client of a server location, which it serves (the client keeps the pointer back).
using ServerCommFactory = std::function<std::unique_ptr<ServerCommInterface>(TObDataLocation* location)>;
