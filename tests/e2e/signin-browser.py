#!/usr/bin/env python3
# The test's web browser, registered as the http and https handler of the test's own desktop: it
# opens the address it is given as a browser does, following redirects. Into the journal it writes
# one JSON line as it opens ({"opened": url}) and one with what came back ({"visits": [...]}).
#
#   signin-browser.py <journal> <url>
import json
import sys
import urllib.error
import urllib.request


class Journal(urllib.request.HTTPRedirectHandler):
    def __init__(self, visits):
        super().__init__()
        self.visits = visits

    def redirect_request(self, req, fp, code, msg, headers, newurl):
        self.visits.append({"url": req.full_url, "status": code, "location": newurl})
        return super().redirect_request(req, fp, code, msg, headers, newurl)


def main():
    journal, url = sys.argv[1], sys.argv[2]
    with open(journal, "a", encoding="utf-8") as out:
        out.write(json.dumps({"opened": url}) + "\n")
    visits = []
    # No proxy of the machine: the test's servers are on loopback.
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), Journal(visits))
    try:
        with opener.open(url, timeout=60) as reply:
            visits.append({"url": reply.geturl(), "status": reply.status,
                           "body": reply.read().decode("utf-8", "replace")})
    except urllib.error.HTTPError as error:
        visits.append({"url": error.url, "status": error.code, "body": error.read().decode("utf-8", "replace")})
    except (urllib.error.URLError, OSError) as error:
        visits.append({"url": url, "error": str(error)})
    with open(journal, "a", encoding="utf-8") as out:
        out.write(json.dumps({"visits": visits}) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
