-- An order's total cost: its line quantities at the products' cost price.
CREATE OR REPLACE FUNCTION sp_getordercost_001(iorderid integer)
RETURNS numeric
LANGUAGE sql STABLE
AS $$
    SELECT coalesce(sum(ol.QTYORDERED * coalesce(pm.COSTPRICE, 0)), 0)::numeric(18, 2)
      FROM ORDERLINE ol
      LEFT JOIN PRODUCTMASTER pm ON pm.PRODUCTID = ol.PRODUCTID
     WHERE ol.ORDERID = iorderid
$$;
