function FindProxyForURL(url, host) {
  if (isPlainHostName(host) || dnsDomainIs(host, ".local") || localHostOrDomainIs(host, "www"))
    return "DIRECT";
  if (isResolvable(host) && isInNet(dnsResolve(host), "10.1.2.3", "255.0.0.0"))
    return "PROXY inner.test:3128; DIRECT";
  if (shExpMatch(url, "https://*") && dnsDomainLevels(host) > 1 && myIpAddress() != "127.0.0.1")
    return "PROXY tls.test; PROXY other.test:80";
  if (weekdayRange("MON", "FRI") && timeRange(8, 18) && dateRange("JAN", "DEC", "GMT"))
    return "SOCKS s:1080; PROXY work.test:8080";
  return "DIRECT; PROXY p2:80";
}
