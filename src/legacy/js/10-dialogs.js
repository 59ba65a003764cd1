// uses: 00-prelude 05-transfer
// gives: askShell
// ---------------------------------------------------------------- dialogs

// A fresh token for every request: the shell knows the asking page from
// its own side, not from anything a page could say.
const requestId = () => {
  const words = apply(getRandomValues, cryptoObject, [new Uint32Array(4)]);
  let id = "";
  for (const word of words) id += (word >>> 0).toString(16).padStart(8, "0");
  return id;
};

// Bytes of `text` in UTF-8, as the shell counts a value it is handed.
const utf8Length = (text) => {
  let bytes = 0;
  for (let i = 0; i < text.length; ++i) {
    const unit = apply(charCodeAt, text, [i]);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xD800 && unit < 0xDC00) bytes += 4; // with the low half that follows
    else if (unit < 0xDC00 || unit >= 0xE000) bytes += 3;
  }
  return bytes;
};

const askShell = (kind, fields) => {
  // Past the shell's limit, or an address too long once encoded (a Chinese
  // character takes nine bytes there): refused here, with the reason.
  if (fields.args !== undefined && utf8Length(fields.args) > maxTransferBytes)
    throw new Error("The dialog arguments are too large");
  let query = "id=" + requestId();
  for (const name of Object.keys(fields))
    query += "&" + name + "=" + encode(fields[name]);
  const address = protocol.dialogScheme + ":" + kind + "?" + query;
  if (address.length > 1500000) throw new Error("The dialog arguments are too large");
  const xhr = new NativeXHR();
  apply(xhrOpen, xhr, ["GET", address, false]);
  // The run's key, which only this script holds: the shell answers no
  // other request of its scheme (not a page's own, synchronous or not).
  if (protocol.dialogKey)
    apply(xhrSetRequestHeader, xhr, [protocol.dialogKeyHeader, protocol.dialogKey]);
  apply(xhrSend, xhr, []);
  if (apply(xhrStatus, xhr, []) !== 200) throw new Error("The dialog cannot be shown");
  const reply = jsonParse(apply(xhrResponseText, xhr, []));
  if (reply && typeof reply.error === "string") throw new Error(reply.error);
  return reply;
};

const dialogAddress = (url) => {
  const text = url === undefined || url === null ? "about:blank" : String(url);
  return new NativeURL(text, document.baseURI).href;
};

const dialogRequest = (url, args, features) => ({
  url: dialogAddress(url),
  features: features === undefined || features === null ? "" : String(features),
  args: jsonStringify(toTransfer(args)),
});

part(() => {
  if (!absent(window, "showModalDialog")) return;
  define(window, "showModalDialog", function showModalDialog(url, args, features) {
    const transfer = askShell("modal", dialogRequest(url, args, features)).returnValue;
    return Array.isArray(transfer) && transfer.length ? transfer[0] : undefined;
  });
});

part(() => {
  if (!absent(window, "showModelessDialog")) return;
  define(window, "showModelessDialog", function showModelessDialog(url, args, features) {
    const id = String(askShell("modeless", dialogRequest(url, args, features)).dialog);
    const handle = {};
    define(handle, "close", function close() { askShell("close", { dialog: id }); });
    accessor(handle, "closed", () => !!askShell("state", { dialog: id }).closed);
    return handle;
  });
});

// A dialog's page finds its caller's arguments here, asked for the first
// time a script reads them; any other window finds nothing.
part(() => {
  if (window !== window.top || !absent(window, "dialogArguments")) return;
  let known = false;
  let value;
  accessor(window, "dialogArguments", () => {
    if (!known) {
      known = true;
      try {
        const transfer = askShell("arguments", {}).arguments;
        value = Array.isArray(transfer) && transfer.length ? transfer[0] : undefined;
      } catch { value = undefined; }
    }
    return value;
  }, (replaced) => { known = true; value = replaced; });
});
