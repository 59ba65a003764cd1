// Ordinary library work, each piece returning the milliseconds it took: the
// same code in the shell and in the bare view.
"use strict";
(() => {
  const time = (body) => {
    const start = performance.now();
    window.benchSink = body();
    return performance.now() - start;
  };
  const area = () => {
    let a = document.getElementById("area");
    if (a) a.parentNode.removeChild(a);
    a = document.createElement("div");
    a.id = "area";
    document.body.appendChild(a);
    return a;
  };
  const click = (target) => target.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, clientX: 3, clientY: 4 }));
  // A document of the kind SlickSpeed's selectors are run over.
  const selectorDocument = () => {
    const a = area();
    let html = "";
    for (let i = 0; i < 60; ++i) {
      html += `<div class="section s${i % 5}" id="section${i}"><h2 title="t${i}">Section ${i}</h2><ul>`;
      for (let j = 0; j < 8; ++j) html += `<li class="item${j % 2 ? " odd" : ""}" lang="${j % 3 ? "en" : "zh-CN"}"><a href="#a${i}_${j}">link</a> <span>${j}</span></li>`;
      html += `</ul><p class="note">text <em>em</em> <strong>strong</strong></p><table><tr><td>1</td><td>2</td></tr></table></div>`;
    }
    a.innerHTML = html;
    return a;
  };
  const slickSelectors = ["body", "div", "body div", "div p", "div > p", "div + div", "div ~ div", "div[class^=sec]",
    "div[class$=s1]", "div[class*=ion]", "div[class|=section]", "div[title]", "h2[title=t3]", "li.odd", "div.section.s2",
    "div #section7", "#section7 li", "ul li:first-child", "ul li:last-child", "li:nth-child(even)", "li:nth-child(2n+1)",
    "li:only-child", "p:empty", "li:not(.odd)", "a[href^='#a1']", "[lang|=zh]", "td:nth-child(2)", "em, strong", "span:contains(3)",
    "div:has(em)", "li:odd", "li:eq(4)", "li:first", ":header", ":input"];

  const pieces = {
    "jquery": () => time(() => {
      const $ = window.jQuery;
      const a = area();
      let n = 0;
      for (let i = 0; i < 300; ++i)
        $("<div class='row'><span class='name'></span><input type='text'></div>").appendTo(a).find(".name").text("name " + i).data("i", i);
      $(".row:odd", a).addClass("odd").css({ color: "red", paddingLeft: "3px" });
      $(".row", a).each(function () { n += $(this).data("i") + $(this).find("input").val("v").val().length; });
      $(a).on("click", ".row", function () { n += $(this).index(); });
      $(".row:lt(100)", a).each(function () { click(this); });
      $(".row", a).attr("title", "t").toggleClass("on").filter(".odd").hide().show();
      n += $(".row.on", a).length + $(a).html().length;
      $(a).off("click").empty();
      return n;
    }),
    "yui2": () => time(() => {
      const Dom = YAHOO.util.Dom, Event = YAHOO.util.Event;
      const a = area();
      let n = 0;
      for (let i = 0; i < 300; ++i) {
        const d = document.createElement("div");
        d.className = "cell";
        d.innerHTML = "cell " + i;
        a.appendChild(d);
      }
      const cells = Dom.getElementsByClassName("cell", "div", a);
      Dom.addClass(cells, "on");
      Dom.setStyle(cells, "width", "120px");
      Dom.batch(cells, (el) => { n += Dom.hasClass(el, "on") + Dom.getRegion(el).top * 0; });
      Event.on(cells.slice(0, 100), "click", (e) => { n += Event.getTarget(e) ? 1 : 0; Event.stopEvent(e); });
      cells.slice(0, 100).forEach(click);
      Event.purgeElement(a, true);
      Dom.removeClass(cells, "on");
      return n;
    }),
    "backbone": () => time(() => {
      const Item = Backbone.Model.extend({ defaults: { done: false, title: "" } });
      const Items = Backbone.Collection.extend({ model: Item, comparator: (m) => m.get("order") });
      const ItemView = Backbone.View.extend({ tagName: "li", events: { "click": "toggle" },
        toggle() { this.model.set({ done: !this.model.get("done") }); },
        render() { this.$el.text(this.model.get("title")).toggleClass("done", this.model.get("done")); return this; } });
      const a = area();
      const list = new Items();
      let changes = 0;
      list.on("change:done", () => ++changes);
      for (let i = 0; i < 300; ++i) list.add({ title: "todo " + i, order: 300 - i });
      const views = list.map((m) => new ItemView({ model: m }));
      for (const v of views) a.appendChild(v.render().el);
      views.slice(0, 100).forEach((v) => click(v.el));
      list.sort();
      return changes + list.filter((m) => m.get("done")).length + a.childNodes.length;
    }),
    "slickspeed": () => {
      selectorDocument();
      return time(() => {
        let n = 0;
        for (let round = 0; round < 5; ++round)
          for (const selector of slickSelectors) n += window.jQuery(selector).length;
        return n;
      });
    },
  };
  window.benchWork = (name) => pieces[name]();
})();
