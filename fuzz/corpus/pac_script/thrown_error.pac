function FindProxyForURL(url, host) {
  throw new Error('no proxy for ' + url + '\n' + new Array(400).join('m'));
}
