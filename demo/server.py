#!/usr/bin/env python3
"""A small web application for trying the shell: a start page, pages with a
frame, a pop-up, an alert and a window.close(), an order page with a
customer picker in a modal dialog written the way pages of the old browser
control's time were, and a login page that shows what the shell posted and
verifies its Flag the way a server must.

Listens on 127.0.0.1 only. Standard library only.
"""

import argparse
import hashlib
import html
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit


def expected_flag(mac_code: str, disk_code: str) -> str:
    """Flag = lower-case hex MD5 of the upper-case hex MD5 of MacCode + DiskCode."""
    inner = hashlib.md5((mac_code + disk_code).encode("ascii")).hexdigest().upper()
    return hashlib.md5(inner.encode("ascii")).hexdigest()


def verify_login(fields: dict) -> bool:
    mac_code = fields.get("MacCode", "")
    disk_code = fields.get("DiskCode", "")
    flag = fields.get("Flag", "")
    return flag == expected_flag(mac_code, disk_code)


STYLE = """
<style>
 body { font-family: sans-serif; margin: 2em; color: #222; }
 a, button { font-size: 1em; margin: .3em 0; display: block; }
 table { border-collapse: collapse; } td, th { border: 1px solid #bbb; padding: .3em .6em; text-align: left; }
 .ok { color: #fff; background: #2a7d2a; padding: .4em .8em; display: inline-block; font-size: 1.4em; }
 .bad { color: #fff; background: #b02a2a; padding: .4em .8em; display: inline-block; font-size: 1.4em; }
 iframe { width: 90%; height: 22em; border: 2px solid #888; }
</style>
"""


def page(title: str, body: str) -> bytes:
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{html.escape(title)}</title>"
            f"{STYLE}</head><body>{body}</body></html>").encode("utf-8")


START = page("Demo web application", """
<h1>Demo web application</h1>
<p>Every way to the login page below is handed off by the shell as a POST
that identifies this computer and the customer.</p>
<a id="login" href="login.aspx">Log in (a link)</a>
<button id="script-login" onclick="location.href = 'login.aspx?from=script'">Log in (a script)</button>
<a href="frames.html">A page with a frame whose content leads to the login page</a>
<a href="orders.html">Enter an order (a customer picker in a modal dialog)</a>
<a href="popup.html" target="_blank">Open a pop-up window</a>
<button onclick="window.open('popup.html')">Open a pop-up window (a script)</button>
<button onclick="alert('Hello from the demo web application')">Show an alert</button>
<button onclick="window.close()">Close this window</button>
<script>
 if (new URLSearchParams(location.search).has("auto"))
   setTimeout(() => location.href = "login.aspx?auto=1", 1500);
</script>
""")

FRAMES = page("Frames", """
<h1>A page with a frame</h1>
<p>The login page opens inside the frame; this page stays.</p>
<iframe name="work" src="frame-content.html"></iframe>
<a href="/">Back to the start</a>
""")

FRAME_CONTENT = page("Frame content", """
<p>This is the frame's own page.</p>
<a href="login.aspx">Log in inside this frame</a>
""")

# Written as pages of the old browser control's time were: a modal dialog
# that returns the choice, an MSXML request object, attachEvent.
ORDERS = page("Orders", """
<h1>New order</h1>
<p>Customer:
 <input id="code" size="8" readonly> <input id="name" size="24" readonly>
 <button id="pick" onclick="pickCustomer()">选择客户...</button></p>
<p id="note">Pick a customer: the dialog keeps this page waiting until it closes.</p>
<a href="/">Back to the start</a>
<script type="text/javascript">
function pickCustomer() {
  var args = { current: document.getElementById("code").value, title: "选择客户" };
  var picked = window.showModalDialog("customer-picker.html", args,
    "dialogWidth:460px;dialogHeight:300px;center:yes;resizable:no;status:yes");
  if (picked) {
    document.getElementById("code").value = picked.code;
    document.getElementById("name").value = picked.name;
    document.getElementById("note").innerText = "Picked " + picked.code + " (" + picked.city + ").";
  } else {
    document.getElementById("note").innerText = "No customer picked.";
  }
}
if (location.search.indexOf("auto") >= 0)
  window.setTimeout(pickCustomer, 1000);
</script>
""")

PICKER = page("选择客户", """
<h2 id="heading">选择客户</h2>
<table id="customers"><tr><th>Code</th><th>Name</th><th>City</th></tr></table>
<p><button id="ok" style="display: inline-block">确定</button>
 <button id="cancel" style="display: inline-block">取消</button></p>
<script type="text/javascript">
var chosen = null;
function choose(row, customer) {
  var rows = document.getElementById("customers").rows;
  for (var i = 1; i < rows.length; i++) rows[i].style.background = "";
  row.style.background = "#cde";
  chosen = customer;
}
function load() {
  var xmlhttp = new ActiveXObject("Microsoft.XMLHTTP");
  xmlhttp.open("GET", "customers.xml", false);
  xmlhttp.send(null);
  var customers = xmlhttp.responseXML.selectNodes("//customer");
  var table = document.getElementById("customers");
  for (var i = 0; i < customers.length; i++) {
    var customer = {
      code: customers[i].getAttribute("code"),
      name: customers[i].selectSingleNode("name").text,
      city: customers[i].selectSingleNode("city").text
    };
    var row = table.insertRow(-1);
    row.insertCell(-1).innerText = customer.code;
    row.insertCell(-1).innerText = customer.name;
    row.insertCell(-1).innerText = customer.city;
    row.attachEvent("onclick", (function (r, c) { return function () { choose(r, c); }; })(row, customer));
    if (customer.code == window.dialogArguments.current || (i == 1 && !window.dialogArguments.current))
      choose(row, customer);
  }
}
document.getElementById("ok").attachEvent("onclick", function () {
  window.returnValue = chosen;
  window.close();
});
document.getElementById("cancel").attachEvent("onclick", function () { window.close(); });
load();
</script>
""")

CUSTOMERS = """<?xml version="1.0" encoding="utf-8"?>
<customers>
  <customer code="C-1001"><name>王五商贸有限公司</name><city>杭州</city></customer>
  <customer code="C-1002"><name>Northwind Traders</name><city>Seattle</city></customer>
  <customer code="C-1003"><name>李四五金</name><city>苏州</city></customer>
</customers>
""".encode("utf-8")

POPUP = page("Pop-up", """
<h1>A pop-up window</h1>
<a href="login.aspx">Log in in this window</a>
<button onclick="window.close()">Close this pop-up</button>
""")


def login_page(method: str, address: str, fields: dict) -> bytes:
    rows = "".join(f"<tr><th>{html.escape(name)}</th><td><code>{html.escape(value)}</code></td></tr>"
                   for name, value in fields.items())
    if method != "POST" or "machine" not in address.lower():
        verdict = "<p class='bad'>Not handed off: this request did not come from the shell</p>"
    elif verify_login(fields):
        verdict = "<p class='ok' id='verdict'>Flag verified</p>"
    else:
        verdict = "<p class='bad' id='verdict'>Flag does NOT match MacCode and DiskCode</p>"
    return page("Login", f"""
<h1>Login page</h1>
{verdict}
<table>
 <tr><th>Method</th><td>{html.escape(method)}</td></tr>
 <tr><th>Address</th><td><code>{html.escape(address)}</code></td></tr>
 {rows}
</table>
<a href="/" target="_top">Back to the start</a>
{"<script>setTimeout(() => location.href = '/orders.html?auto=1', 4000);</script>" if "auto" in address else ""}
""")


class Handler(BaseHTTPRequestHandler):
    routes = {"/": START, "/index.html": START, "/frames.html": FRAMES,
              "/frame-content.html": FRAME_CONTENT, "/popup.html": POPUP,
              "/orders.html": ORDERS, "/customer-picker.html": PICKER}

    def send_page(self, body: bytes, status: int = 200, content_type: str = "text/html; charset=utf-8") -> None:
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def handle_login(self, method: str, body: bytes) -> None:
        # The shell's body is Latin-1 form encoding; a frame's form posts the same fields.
        fields = dict(parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1"))
        verified = method == "POST" and verify_login(fields)
        print(f"login: {method} {self.path} fields={sorted(fields)} flag {'verified' if verified else 'NOT verified'}",
              flush=True)
        self.send_page(login_page(method, self.path, fields))

    def do_GET(self) -> None:
        path = urlsplit(self.path).path
        if path.lower().endswith("login.aspx"):
            self.handle_login("GET", b"")
        elif path == "/customers.xml":
            print("picker: customers requested", flush=True)
            self.send_page(CUSTOMERS, content_type="text/xml; charset=utf-8")
        elif path in self.routes:
            self.send_page(self.routes[path])
        else:
            self.send_page(page("Not found", "<h1>Not found</h1>"), 404)

    def do_POST(self) -> None:
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if urlsplit(self.path).path.lower().endswith("login.aspx"):
            self.handle_login("POST", body)
        else:
            self.send_page(page("Not found", "<h1>Not found</h1>"), 404)

    def log_message(self, format: str, *args) -> None:
        pass


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=8642, help="0 picks a free port")
    arguments = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    print(f"demo web application on http://127.0.0.1:{server.server_port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
