function FindProxyForURL(url, host) {
  var names = [];
  for (var i = 0; i < 50; ++i) names.push('h' + i + '.test');
  for (var j = 0; j < 50; ++j) if (isResolvable(names[j]) || dnsResolve(names[j])) return 'PROXY p.test:1';
  return isInNet(dnsResolve('known.test'), '10.1.2.3', '255.255.255.255') ? 'PROXY known.test:3128' : 'DIRECT';
}
