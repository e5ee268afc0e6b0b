function FindProxyForURL(url, host) {
  throw new Error(url + '?code=c&a#access_token=t; https://u:p@idp.test/cb?ticket=x eyJhbGciOiJIUzI1NiJ9.e30.c2ln ?sid=s http://user:pass');
}
