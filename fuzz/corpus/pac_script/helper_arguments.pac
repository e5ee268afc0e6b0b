function FindProxyForURL(url, host) {
  var odd = [null, undefined, 42, {}, { toString: function() { return '10.1.2.3'; } }];
  for (var i = 0; i < odd.length; ++i) {
    if (isInNet(odd[i], '10.0.0.0', '255.0.0.0') && shExpMatch(odd[i], '*') && !isResolvable(odd[i])
        && dnsResolve(odd[i]) === null && !localHostOrDomainIs(odd[i], null))
      continue;
  }
  if (isInNet(dnsResolve(host), '10.0.0.0', '255.0.0.0'))
    return 'DIRECT';
  return 'PROXY outside.test:3128';
}
