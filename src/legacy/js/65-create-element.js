// uses: 00-prelude
// gives: nothing
// ---------------------------------------------- createElement("<tag ...>")

// IE's markup form: createElement('<input name="qty" type="text">') makes the
// element with those attributes (the one way IE had to give a made element
// its name). Libraries test for it and build form fields, lists and tables
// with it once it works; a bare tag name goes to the engine as before.
part(() => {
  const createElement = Document.prototype.createElement;
  const markup = /^\s*<\s*([A-Za-z][^\s/>]*)([^>]*?)\/?\s*>\s*(?:<\/\s*\1\s*>)?\s*$/;
  define(Document.prototype, "createElement", function createElement_(name) {
    const form = typeof name === "string" && name.indexOf("<") >= 0 ? markup.exec(name) : null;
    if (!form) return apply(createElement, this, arguments);
    const element = apply(createElement, this, [form[1]]);
    if (form[2].trim()) {
      // The attributes as the engine's parser reads them, on an inert element.
      const holder = apply(createElement, this, ["template"]);
      holder.innerHTML = "<span " + form[2] + "></span>";
      const parsed = holder.content.firstElementChild;
      for (const attribute of Array.from(parsed ? parsed.attributes : []))
        element.setAttribute(attribute.name, attribute.value);
    }
    return element;
  });
});
