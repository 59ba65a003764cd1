<%@ WebService Language="C#" Class="OrderService" %>
using System.Web.Script.Services;
using System.Web.Services;
using System.Xml;

public class OrderLine
{
    public string Item;
    public int Quantity;
}

public class Order
{
    public string Id;
    public OrderLine[] Lines;
}

// An order, as JSON and as XML, for the page's script-service proxy.
[WebService(Namespace = "http://appshell.test/orders")]
[ScriptService]
public class OrderService : WebService
{
    [WebMethod]
    public Order GetOrder(string id)
    {
        return new Order { Id = id, Lines = new[] { new OrderLine { Item = "Paper", Quantity = 2 }, new OrderLine { Item = "纸张", Quantity = 5 } } };
    }

    [WebMethod]
    [ScriptMethod(ResponseFormat = ResponseFormat.Xml)]
    public XmlDocument GetOrderXml(string id)
    {
        var document = new XmlDocument();
        document.LoadXml("<order id=\"" + id + "\"><line item=\"Paper\">2</line><line item=\"纸张\">5</line></order>");
        return document;
    }
}
