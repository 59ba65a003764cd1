// Probes of the old control's everyday members, each of a section or two.
// Run on bare.html by tst_legacyscript; each gives a text the test compares,
// or "wait" and later window.probeResult.
window.sectionProbes = {
  // What pages call that the engine has of its own: the shell adds nothing.
  engine() {
    const b = document.getElementById("b");
    const e = new MouseEvent("mouseover", { relatedTarget: document.body });
    const w = new WheelEvent("mousewheel", { deltaY: -120 });
    return [typeof b.innerText, typeof b.outerText, typeof b.insertAdjacentHTML, typeof b.insertAdjacentText,
      typeof b.insertAdjacentElement, typeof b.contains, typeof document.body.children, typeof b.parentElement,
      typeof window.screenLeft, typeof window.screenTop, typeof window.clientInformation, typeof window.event,
      "onmouseenter" in b, "onmousewheel" in b, e.fromElement === document.body, typeof e.toElement, typeof e.srcElement,
      typeof e.offsetX, typeof e.x, typeof w.wheelDelta, typeof e.cancelBubble, typeof e.returnValue,
      typeof document.createElement("select").add, typeof document.createElement("select").options.remove,
      typeof b.getClientRects, typeof document.all, typeof document.all.item, typeof document.all.namedItem,
      typeof b.scrollIntoView, typeof b.click, typeof b.isContentEditable, typeof window.external,
      typeof document.styleSheets, typeof document.selection].join(" ") + " / " + [
      typeof CSSStyleSheet.prototype.addRule, typeof CSSStyleSheet.prototype.removeRule, "rules" in CSSStyleSheet.prototype,
      typeof document.charset, typeof document.compatMode, typeof document.elementFromPoint, "onselectstart" in b,
      "onbeforecopy" in b, "onbeforepaste" in b, "onbeforeprint" in window, typeof window.status,
      typeof window.offscreenBuffering, typeof window.showHelp, typeof document.namespaces].join(" ");
  },

  collections() {
    const root = document.createElement("div");
    root.innerHTML = "<p id='x'><i name='n'>1</i><i>2</i></p><form id='f'><input name='q'><input id='r'><input name='q'></form>"
      + "<iframe name='frameA'></iframe>";
    document.body.appendChild(root);
    const p = document.getElementById("x");
    const form = document.getElementById("f");
    const r = [document.all.tags("i").length, p.all.length, p.all.tags("i").length, p.all("n").tagName,
      p.all.item("n").textContent, p.all.n.textContent, p.all[1].textContent, root.all === root.all,
      document.frames.frameA === frames[0], document.frames("frameA") === frames[0], document.frames.length, document.frames === document.frames,
      form.item("r").id, form.item(1).id, form.item("q").length, form.item("q", 1) === form.elements[2],
      form.namedItem("r").id, document.getElementById("q") === form.elements[0], document.getElementById("none")];
    root.remove();
    return r.join("|");
  },

  // Collections called as functions, and the same collections as lists.
  calledCollections() {
    const root = document.createElement("div");
    root.innerHTML = "<table id='t'><tbody><tr><td>a</td><td>b</td></tr><tr id='second'><td>c</td><td id='d'>d</td></tr></tbody></table>"
      + "<form name='order'><input name='q' value='1'><input name='q' value='2'><select name='s'>"
      + "<option>x</option><option id='o2'>y</option><option>z</option></select></form><img name='logo' src='data:,'>";
    document.body.appendChild(root);
    const table = document.getElementById("t");
    const form = document.forms("order");
    const select = form.elements("s");
    const rows = table.rows;
    const r = [rows(1).cells(1).id, rows("second") === rows[1], table.tBodies(0).rows(0).cells(0).textContent, rows(9),
      form === document.forms[document.forms.length - 1], document.forms(document.forms.length - 1) === form,
      document.images("logo").tagName, form.elements("q").length, form.elements("q", 1).value, form.elements(0).value,
      select.options(2).text, select.options("o2").text, root.children(0) === table, document.links(0)];
    // The same objects as lists: what libraries iterate and test.
    r.push(rows === table.rows, rows.length, rows[0].rowIndex, rows instanceof HTMLCollection,
      Object.prototype.toString.call(rows), Object.prototype.toString.call(select.options), typeof rows.item,
      Array.prototype.slice.call(form.elements).length, [...rows].length, Array.from(root.children).length,
      Object.keys(rows).join(","), "q" in form.elements, form.elements.q.length, rows.item(0) === rows[0],
      rows.namedItem("second") === rows[1], typeof rows.call, String(rows));
    select.options[3] = new Option("w");
    r.push(select.options.length, select.options(3).text);
    select.options.length = 1;
    r.push(select.length, select.options.selectedIndex);
    form.elements.mark = "kept";
    r.push(form.elements.mark, typeof rows);
    root.remove();
    return r.join("|");
  },

  // The callable collections as objects: what they are made of, what a
  // page adds to them, and a refused freeze that leaves them working.
  collectionsAsObjects() {
    const root = document.createElement("div");
    root.innerHTML = "<form><input name='q'><select name='s'><option>a</option></select></form><p><i>1</i><i>2</i></p>";
    document.body.appendChild(root);
    const form = root.firstChild;
    const kids = root.lastChild.children;
    const els = form.elements;
    const options = form.elements("s").options;
    const attempt = (act) => { try { act(); return "done"; } catch (e) { return e.name; } };
    kids.own = function () { return this === kids; };
    HTMLCollection.prototype.firstOf = function () { return this === kids && this[0]; };
    const r = [kids.constructor === HTMLCollection, els.constructor === HTMLFormControlsCollection,
      options.constructor === HTMLOptionsCollection, typeof kids.constructor.prototype, kids.valueOf() === kids,
      document.all.constructor === HTMLAllCollection, document.all.valueOf() === document.all,
      kids.own(), kids.firstOf() === kids[0], kids.item(1).textContent, els.namedItem("q") === form.q,
      (options.add(new Option("b")), options.length), (options.remove(0), options(0).text),
      attempt(() => Object.preventExtensions(kids)), attempt(() => Object.freeze(els)),
      Object.isExtensible(kids), Object.keys(kids).join(" "), Object.getOwnPropertyDescriptor(kids, "1").value === kids[1],
      Array.prototype.slice.call(els).length, kids(0).textContent, JSON.stringify({ k: kids })];
    delete HTMLCollection.prototype.firstOf;
    root.remove();
    return r.join("|");
  },

  elementMembers() {
    const root = document.createElement("div");
    root.innerHTML = "<p id='a'>t<b>1</b><b>2</b></p><p id='c'>c</p><i id='d' title='x' data-k='1'>d</i>";
    document.body.appendChild(root);
    const [a, c, d] = ["a", "c", "d"].map((id) => document.getElementById(id));
    const r = [a.uniqueID === a.uniqueID, a.uniqueID !== c.uniqueID, /^ms__id\d+$/.test(a.uniqueID),
      document.uniqueID !== document.uniqueID, document.documentElement.sourceIndex,
      a.sourceIndex === Array.prototype.indexOf.call(document.all, a), document.createElement("i").sourceIndex,
      a.document === document, document.parentWindow === window, a.getAdjacentText("afterBegin"),
      document.createElement("br").canHaveChildren, a.canHaveChildren];
    a.swapNode(c);
    r.push(root.firstChild.id);
    a.firstChild.nextSibling.removeNode(false);
    r.push(a.innerHTML);
    const wrapper = document.createElement("u");
    c.applyElement(wrapper);
    r.push(root.innerHTML.slice(0, 22));
    d.mergeAttributes(c);
    r.push(d.id);
    d.clearAttributes();
    r.push(d.outerHTML);
    a.removeNode(true);
    r.push(document.getElementById("a"));
    root.remove();
    return r.join("|");
  },

  styleMembers() {
    const sheet = document.createElement("style");
    sheet.textContent = "#b { color: rgb(1, 2, 3); }";
    document.head.appendChild(sheet);
    const b = document.getElementById("b");
    const s = b.style;
    s.pixelLeft = 12.7;
    s.top = "3em";
    s.posTop = 5;
    s.height = "15pt";
    s.styleFloat = "right";
    const r = [s.left, s.pixelLeft, s.top, s.posTop, s.pixelHeight, s.cssFloat, s.styleFloat, s.pixelWidth];
    b.runtimeStyle.color = "rgb(4, 5, 6)";
    r.push(getComputedStyle(b).color, b.runtimeStyle.color, b.runtimeStyle.width, b.runtimeStyle === b.runtimeStyle);
    b.runtimeStyle.color = "";
    r.push(getComputedStyle(b).color);
    s.behavior = "url(#default#homepage)";
    r.push(s.behavior, b.addBehavior("x.htc"));
    sheet.remove();
    return r.join("|");
  },

  // blockUI's way to keep a layer in the middle under IE 6.
  expressions() {
    const layer = document.createElement("div");
    layer.style.position = "absolute";
    document.body.appendChild(layer);
    const s = layer.style;
    s.setExpression("top", "(document.documentElement.clientHeight || document.body.clientHeight) / 2"
      + " - (this.offsetHeight / 2) + (blah = document.documentElement.scrollTop ? document.documentElement.scrollTop"
      + " : document.body.scrollTop) + 'px'");
    const r = [s.top === (document.documentElement.clientHeight / 2 - layer.offsetHeight / 2) + "px"];
    s.setExpression("height", "this.parentNode.offsetHeight + 'px'");
    r.push(s.height === document.body.offsetHeight + "px", s.getExpression("height"), window.blah);
    document.body.style.paddingTop = "40px";
    document.recalc();
    r.push(s.height === document.body.offsetHeight + "px", s.removeExpression("height"), s.removeExpression("height"));
    document.body.style.paddingTop = "80px";
    document.recalc();
    r.push(s.height !== document.body.offsetHeight + "px");
    layer.setExpression("title", "'at ' + this.offsetLeft");
    r.push(layer.title, layer.getExpression("title"));
    // A style not shown in the page yet, and a broken expression: no throw.
    const loose = document.createElement("div").style;
    loose.setExpression("width", "1 + 'px'");
    r.push(loose.getExpression("width"));
    let thrown = "none";
    try { s.setExpression("left", "+)"); } catch (e) { thrown = e.name; }
    r.push(thrown);
    document.body.style.paddingTop = "";
    layer.remove();
    return r.join("|");
  },

  windowMembers() {
    const r = [];
    r.push(window.execScript("var fromExec = 7; function execFunction() { return 8; }"), window.fromExec, window.execFunction());
    try { window.execScript("x = 1", "VBScript"); r.push("ran"); } catch (e) { r.push("vbscript refused"); }
    // No shell here to tell: the rest of the handler goes on.
    r.push(window.external.AddFavorite("http://127.0.0.1/", "x"), window.external.addFavorite("http://127.0.0.1/", "x"),
      window.external.IsSubscribed("http://127.0.0.1/"));
    const popup = window.createPopup();
    popup.document.body.innerHTML = "<div id='menu'>菜单</div>";
    const b = document.getElementById("b");
    r.push(popup.isOpen);
    popup.show(5, 10, 80, 40, b);
    const frame = [...document.querySelectorAll("iframe")].find((f) => f.contentDocument === popup.document);
    const rect = frame.getBoundingClientRect();
    const at = b.getBoundingClientRect();
    r.push(popup.isOpen, rect.left === at.left + 5, rect.top === at.top + 10, rect.width, rect.height,
      popup.document.getElementById("menu").innerText);
    document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    r.push(popup.isOpen, getComputedStyle(frame).display);
    CollectGarbage();
    const sheet = document.createStyleSheet();
    r.push(screen.logicalXDPI, screen.deviceXDPI === Math.round(96 * devicePixelRatio), navigator.userLanguage === navigator.language.toLowerCase(),
      sheet.owningElement === sheet.ownerNode, document.execCommand("SaveAs"), document.execCommand("bold"));
    return r.join("|");
  },

  dictionary() {
    const d = new ActiveXObject("Scripting.Dictionary");
    d.Add("a", 1);
    d.add("b", "二");
    d.Add(3, "three");
    const r = [d.Count, d.Exists("a"), d.exists("A"), d.Item("b"), new VBArray(d.Keys()).toArray().join(","),
      new VBArray(d.Items()).toArray().join(",")];
    try { d.Add("a", 2); } catch (e) { r.push(e.number); }
    d.Remove("a");
    try { d.Remove("a"); } catch (e) { r.push(e.number); }
    r.push(String(d.Item("new")), d.Count);
    const keys = [];
    for (const e = new Enumerator(d); !e.atEnd(); e.moveNext()) keys.push(e.item());
    r.push(keys.join(","));
    d.RemoveAll();
    const t = new ActiveXObject("Scripting.Dictionary");
    t.CompareMode = 1;
    t.Add("Key", 1);
    r.push(d.Count, t.Exists("KEY"));
    for (const name of ["Scripting.FileSystemObject", "WScript.Shell", "Shell.Application"]) {
      try { new ActiveXObject(name); r.push("made"); } catch (e) { r.push(e.number); }
    }
    return r.join("|");
  },

  webBrowser() {
    document.body.insertAdjacentHTML("beforeEnd",
      "<object id='WB' width='0' height='0' classid='CLSID:8856F961-340A-11D0-A96B-00C04FD705A2'></object>"
      + "<object id='other' classid='clsid:00000000-0000-0000-0000-000000000001'></object>");
    const r = [typeof WB.ExecWB, typeof document.all.WB.ExecWB, typeof other.ExecWB, WB.QueryStatusWB(7), WB.QueryStatusWB(4)];
    try { WB.ExecWB(4, 1); r.push("saved"); } catch (e) { r.push(e.number); }
    WB.outerHTML = "";
    r.push(String(document.getElementById("WB")));
    return r.join("|");
  },

  // Neither the page's own timer nor a script's event is the user's action.
  clipboardWithoutTheUser() {
    const r = [window.clipboardData.setData("Text", "secret"), window.clipboardData.getData("Text")];
    let thrown = "none";
    try { window.clipboardData.setData("Image", "x"); } catch (e) { thrown = e.name; }
    r.push(thrown);
    const data = new DataTransfer();
    data.setData("text/plain", "pasted");
    document.body.addEventListener("paste", () => r.push(window.clipboardData.getData("Text")), { once: true });
    document.body.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
    return r.join("|");
  },

  // A script's writes of a watched element's properties and attributes.
  propertyChange() {
    const box = document.createElement("input");
    document.body.appendChild(box);
    const seen = [];
    box.onpropertychange = function () { seen.push(window.event.propertyName + (this === box ? "" : "?")); };
    box.value = "1";
    box.value = "1"; // no change, nothing told
    box.className = "wide";
    box.setAttribute("title", "t");
    box.style.color = "red";
    box.checked = true;
    const other = document.createElement("div");
    document.body.appendChild(other);
    other.attachEvent("onpropertychange", (e) => seen.push("attached:" + e.propertyName));
    other.innerHTML = "<b>x</b>";
    other.style.backgroundColor = "blue";
    setTimeout(() => { window.probeResult = seen.join(" "); box.remove(); other.remove(); }, 50);
    return "wait";
  },

  // What pages read only to show or pass on.
  shownMembers() {
    const input = document.createElement("input");
    const area = document.createElement("textarea");
    document.body.append(input, area);
    input.hideFocus = true;
    input.disabled = true;
    const e = new KeyboardEvent("keydown", { ctrlKey: true });
    const r = [input.hideFocus, input.isDisabled, area.isDisabled, input.isMultiLine, area.isMultiLine, input.isTextEdit,
      document.body.scopeName, document.fileModifiedDate === document.lastModified, document.mimeType,
      document.protocol, e.ctrlLeft, e.altLeft, document.styleSheets.length === 0 || document.styleSheets[0].readOnly === false];
    input.remove();
    area.remove();
    return r.join("|");
  },

  // Where text ranges are: at the text they hold.
  rangeGeometry() {
    const b = document.getElementById("b");
    const box = b.getBoundingClientRect();
    const text = document.body.createTextRange();
    text.moveToElementText(b);
    const engine = document.createRange();
    engine.selectNodeContents(b);
    const r = [text.boundingLeft === Math.round(box.left), text.boundingTop === Math.round(box.top),
      text.boundingWidth > 0, engine.boundingHeight === text.boundingHeight, text.offsetTop === text.boundingTop + scrollY];
    const input = document.createElement("input");
    document.body.appendChild(input);
    r.push(input.createTextRange().boundingTop === Math.round(input.getBoundingClientRect().top));
    input.remove();
    return r.join("|");
  },
};
