<%@ Page Language="C#" CodeFile="Orders.aspx.cs" Inherits="OrdersPage" %>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head runat="server">
<title>ASP.NET AJAX</title>
<script type="text/javascript" src="report.js"></script>
<style type="text/css">
body { margin: 20px; font: 14px sans-serif; }
input { margin: 4px; }
#progress { color: #900; }
</style>
</head>
<body>
<form id="OrderForm" runat="server">
<asp:ScriptManager ID="Scripts" runat="server">
  <Services><asp:ServiceReference Path="~/OrderService.asmx" /></Services>
</asp:ScriptManager>
<asp:UpdatePanel ID="OrderPanel" runat="server">
  <ContentTemplate>
    <p><asp:Label ID="Lines" runat="server" Text="no line" /></p>
    <asp:Button ID="AddLine" runat="server" Text="Add a line" CausesValidation="false" OnClick="AddLine_Click" />
    <asp:Panel ID="LinePanel" runat="server" Visible="false" DefaultButton="Save">
      Quantity: <asp:TextBox ID="Quantity" runat="server" />
      <asp:RequiredFieldValidator ID="QuantityRequired" runat="server" ControlToValidate="Quantity"
        ErrorMessage="Enter a quantity" Display="Dynamic" />
      <asp:Button ID="Save" runat="server" Text="Save" OnClick="Save_Click" />
    </asp:Panel>
    <p><asp:Label ID="Saved" runat="server" /></p>
    <asp:Button ID="Finish" runat="server" Text="Finish" CausesValidation="false" OnClick="Finish_Click" />
  </ContentTemplate>
</asp:UpdatePanel>
<asp:UpdateProgress ID="Progress" runat="server" AssociatedUpdatePanelID="OrderPanel" DisplayAfter="0">
  <ProgressTemplate><span id="progress">Loading...</span></ProgressTemplate>
</asp:UpdateProgress>
<p>
  <button id="json" type="button">Order as JSON</button>
  <button id="xml" type="button">Order as XML</button>
  <button id="look" type="button">What shows</button>
</p>
</form>
<script type="text/javascript">
// What the user sees: the progress text while a partial update is under way,
// the validator's text when it shows, the panel's texts.
function shown() {
  var progress = document.getElementById("progress");
  var message = document.getElementById("<%= QuantityRequired.ClientID %>");
  var parts = [];
  if (progress && progress.offsetWidth > 0) parts.push("progress");
  if (message && message.offsetWidth > 0) parts.push("message");
  parts.push(document.getElementById("<%= Lines.ClientID %>").innerHTML);
  var saved = document.getElementById("<%= Saved.ClientID %>");
  if (saved.innerHTML) parts.push(saved.innerHTML);
  var quantity = document.getElementById("<%= Quantity.ClientID %>");
  if (quantity) parts.push("quantity " + (quantity.value || "empty"));
  return parts.join(",");
}
// Set up once: the application's load event comes again after each partial
// update.
Sys.Application.add_load(function () {
  var requests = Sys.WebForms.PageRequestManager.getInstance();
  if (!window.watching) {
    window.watching = true;
    Sys.Net.WebRequestManager.add_completedRequest(function (executor) {
      step("response", executor.get_statusCode());
    });
    // After the update progress has hidden itself.
    requests.add_endRequest(function (sender, args) {
      if (args.get_error()) step("error", args.get_error().message);
      else step("panel", shown());
    });
    document.getElementById("json").onclick = function () {
      OrderService.GetOrder("A1", function (order) {
        step("json", order.Id + " " + order.Lines.length + " " + order.Lines[1].Item);
      }, function (error) { step("json", "failed " + error.get_message()); });
    };
    document.getElementById("xml").onclick = function () {
      // Read as pages for IE read it: with MSXML's XPath and text.
      OrderService.GetOrderXml("A1", function (doc) {
        if (!doc) { step("xml", "null"); return; }
        var lines = doc.selectNodes("/order/line[@item]"), out = [];
        for (var i = 0; i < lines.length; ++i) out.push(lines[i].getAttribute("item") + ":" + lines[i].text);
        step("xml", doc.selectSingleNode("/order/@id").text + " " + out.join(","));
      }, function (error) { step("xml", "failed " + error.get_message()); });
    };
    document.getElementById("look").onclick = function () { step("shows", shown()); };
    step("ready", (Sys.Browser.agent === Sys.Browser.InternetExplorer ? "IE " : "not IE ") + Sys.Browser.version);
  }
});
</script>
</body>
</html>
