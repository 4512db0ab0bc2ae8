#!/usr/bin/env python3
"""A stand-in for the template service, for tests and for trying the windows by hand.

    template_service.py FOLDER

Listens on 127.0.0.1 at a free port and prints the port on its first line. FOLDER holds:
  catalogue.plist    the records (a property-list array) that searches match by name
  <uid>.kttemplate   the files that downloads serve
  upload-reply       the text an upload answers (absent: "OK")
  older/<Category>_<Name>.zip   the zipped templates of the older template window

and the server appends one line per request to FOLDER/requests.log: the method, the path with
its query exactly as sent, and for a POST its body.

Searches: the pattern "junk" answers text that is no property list, "empty" answers nothing;
any other pattern answers the catalogue's records whose name contains it (case ignored).
Category lists ("templatenames.php5?type=Home") answer the names of older/Home_*.zip joined by
", "; "Ups/Home_Name" serves older/Home_Name.zip.
Downloads: a uid starting "nolength-" is sent without a length, in three pieces; one starting
"hold-" sends its first piece and then waits until the client goes away.
"""
import os
import plistlib
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1]


def log(line):
    with open(os.path.join(FOLDER, "requests.log"), "ab") as f:
        f.write(line + b"\n")


def catalogue():
    try:
        with open(os.path.join(FOLDER, "catalogue.plist"), "rb") as f:
            return plistlib.load(f)
    except FileNotFoundError:
        return []


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, body, status=200, length=True):
        self.send_response(status)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        log(b"GET " + self.path.encode())
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        page = url.path.rsplit("/", 1)[-1]
        if page == "ktsearch.php5":
            pattern = query.get("pattern", [""])[0]
            if pattern == "junk":
                return self.reply(b"<html>not a list</html>")
            if pattern == "empty":
                return self.reply(b"")
            found = [r for r in catalogue() if pattern.lower() in r.get("Name", "").lower()]
            return self.reply(plistlib.dumps(found))
        uid = query.get("uid", [""])[0]
        if page == "kttemplinfo.php5":
            for r in catalogue():
                if r.get("Uid") == uid:
                    return self.reply(plistlib.dumps(r))
            return self.reply(b"no such template", 404)
        if page == "ktreport.php5":
            return self.reply(b"Thank you")
        if page == "templatenames.php5":
            prefix = query.get("type", [""])[0] + "_"
            try:
                names = sorted(f[:-4] for f in os.listdir(os.path.join(FOLDER, "older"))
                               if f.startswith(prefix) and f.endswith(".zip"))
            except FileNotFoundError:
                names = []
            return self.reply(", ".join(names).encode())
        if url.path.split("/")[-2:-1] == ["Ups"]:
            name = os.path.basename(urllib.parse.unquote(page))
            path = os.path.join(FOLDER, "older", name + ".zip")
            if not os.path.isfile(path):
                return self.reply(b"no such template", 404)
            with open(path, "rb") as f:
                return self.reply(f.read())
        if page == "ktdownload.php5":
            path = os.path.join(FOLDER, os.path.basename(uid) + ".kttemplate")
            if not uid or not os.path.isfile(path):
                return self.reply(b"no such template", 404)
            with open(path, "rb") as f:
                body = f.read()
            if uid.startswith("nolength-"):
                self.send_response(200)
                self.end_headers()
                third = max(1, len(body) // 3)
                for i in range(0, len(body), third):
                    self.wfile.write(body[i:i + third])
                    self.wfile.flush()
                    time.sleep(0.05)
                return
            if uid.startswith("hold-"):
                self.send_response(200)
                self.send_header("Content-Length", str(len(body) + 1000))
                self.end_headers()
                self.wfile.write(body[:10])
                self.wfile.flush()
                try:
                    for _ in range(600):
                        time.sleep(0.1)
                        self.wfile.write(b" ")
                        self.wfile.flush()
                except OSError:
                    pass
                return
            return self.reply(body)
        return self.reply(b"not found", 404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        log(b"POST " + self.path.encode() + b" " + body)
        try:
            with open(os.path.join(FOLDER, "upload-reply"), "rb") as f:
                answer = f.read()
        except FileNotFoundError:
            answer = b"OK"
        self.reply(answer)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
