function FindProxyForURL(u, h) { return "PROXY a:b:c;PROXY :80; PROXY ok.test:65535"
