function FindProxyForURL(url, host) {
  var s = 'a'; while (s.length < 1000000) s += s;
  if (shExpMatch(s, new Array(20000).join('*a') + '*b')) return 'DIRECT';
  if (shExpMatch(s, '*' + s.substring(0, 60) + '?b*')) return 'DIRECT';
  for (;;) shExpMatch(s, '*' + s.substring(0, 500000) + '?b*');
}
