#pragma once
// The broker list and the brokers' installers on an HttpService:
//   GET /soft/stockconfig/allbrokerlist.dat   the broker list (GBK): the store's value under
//        kBrokerListKey as it is, answered with the status under kBrokerListStatusKey (200 when
//        unset); else a signed sample list of version 1 whose installers lie on this service
//   GET /soft/broker/<name>                   an installer of "size" bytes (300000 by default),
//        with a Content-Length; "chunked=1" sends it without one, "cut=1" ends the connection
//        halfway
#include "testkit/HttpService.h"

#include <cstdint>
#include <string>

namespace testkit
{

constexpr const char* kBrokerListKey = "broker/list";
constexpr const char* kBrokerListStatusKey = "broker/list-status";

void AddBrokerPages(HttpService& service);

// The list's header line ("BROKERLIST VER:<version> KEY:<key>" and CR LF) and the body, the key
// being the seeded MD5 of the body with the seed version + addend (the built-in addend unless
// given).
std::string SignedBrokerList(const std::string& body, int version);
std::string SignedBrokerList(const std::string& body, int version, uint32_t addend);
// The sample list's lines, its addresses on the base ("http://host:port").
std::string SampleBrokerListBody(const std::string& baseUrl);
// The bytes of an installer of that size (the same for the same size).
std::string BrokerInstallerBytes(size_t size);

} // namespace testkit
