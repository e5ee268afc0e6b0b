function FindProxyForURL(u, h) { return FindProxyForURL(u, h); }
