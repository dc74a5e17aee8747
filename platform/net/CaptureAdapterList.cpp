/*
 * Copies libpcap's linked device list into values of its own, because the strings and addresses in
 * that list are gone once it is freed.
 */
#include "net/CaptureAdapterList.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pcap/pcap.h>

namespace plat {

bool CaptureAdapterList::Read(std::vector<CaptureAdapter>& adapters, std::string* error)
{
    adapters.clear();
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* all = nullptr;
    if (::pcap_findalldevs(&all, errbuf) != 0) {
        if (error != nullptr)
            *error = errbuf;
        return false;
    }
    for (pcap_if_t* d = all; d != nullptr; d = d->next) {
        CaptureAdapter adapter;
        adapter.name = d->name != nullptr ? d->name : "";
        adapter.description = d->description != nullptr ? d->description : "";
        const pcap_addr_t* first = d->addresses;
        // An adapter whose first address is of another family gets no netmask, even when a later
        // address is IPv4.
        if (first != nullptr && first->netmask != nullptr && first->netmask->sa_family == AF_INET) {
            adapter.hasNetmask = true;
            adapter.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(first->netmask)->sin_addr.s_addr);
        }
        adapters.push_back(std::move(adapter));
    }
    ::pcap_freealldevs(all);
    return true;
}

} // namespace plat
